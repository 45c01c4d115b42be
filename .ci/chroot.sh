#!/usr/bin/env bash
# Runs this commit as on a new Debian machine: a fresh minbase chroot of one release, a fresh
# clone of the commit in it, and two commands of the clone:
#
#   .ci/chroot.sh <codename> <online command> <offline command>
#   .ci/chroot.sh trixie 'scripts/deps.sh test' scripts/test.sh
#
# The first command runs with the network (it installs what the second needs); the second runs in
# a network namespace of its own, so the X, Wayland and D-Bus servers its tests start can never meet
# the host's. Both run in a mount and PID namespace of their own: the chroot's /proc, /dev and /sys
# go away with it, and so does every process it started. Nothing of the host is mounted into it.
#
# The chroot is made by debootstrap --variant=minbase from the Debian archive the host's apt uses.
# Downloaded packages are kept in ${VELLARO_CACHE:-~/.cache/vellaro}/chroot/<codename>/debs and put
# back into the next chroot's package cache, where debootstrap and apt use a file only when its
# checksum is the one the archive's current index names: a package the archive has replaced is
# downloaded again. The Qt that scripts/windows.sh builds for MinGW-w64 is copied in and out of its
# cache the same way; its folder's name is a key of what it was built from.
#
# VELLARO_CHROOT_KEEP=1 keeps the chroot (build/chroot-<codename>.*) for a look after a failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

codename=${1:?usage: .ci/chroot.sh <codename> <online command> <offline command>}
online=${2:?}
offline=${3:?}
cache=${VELLARO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vellaro}
debs=$cache/chroot/$codename/debs
qt_cache=$cache/qt-mingw
inner=/root/vellaro
target=

log() { echo "chroot.sh: $*" >&2; }

# The archive and the security archive the host's apt fetches its Debian packages from.
archive() {
    apt-get indextargets --format '$(REPO_URI)' "Label: $1" 'Identifier: Packages' | sed -n 1p
}
mirror=$(archive Debian)
security=$(archive Debian-Security)
[[ -n $mirror ]] || {
    log "the host's apt has no Debian archive (run apt-get update)"
    exit 1
}
security=${security:-${mirror%/debian/}/debian-security/}

# Nothing may be mounted below the chroot when it is removed; only then is it removed, and never
# across a file system boundary.
remove_target() {
    [[ -n $target && -e $target ]] || return 0
    if findmnt -rn -o TARGET | grep -q "^$target\(/\|$\)"; then
        log "something is still mounted below $target; leaving it"
        return 1
    fi
    rm -rf --one-file-system "$target"
}

# unshare ignores SIGTERM while its child runs; killed, it kills the child, the namespaces' first
# process, and with it every process in them.
pid=
cleanup() {
    local rc=$?
    [[ -z $pid ]] || kill -KILL "$pid" 2>/dev/null || true
    [[ -z $pid ]] || wait "$pid" 2>/dev/null || true
    if [[ -n $target && -e $target/var/cache/apt/archives ]]; then save_debs || true; fi
    [[ ${VELLARO_CHROOT_KEEP:-} == 1 ]] || remove_target || rc=1
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# link_files <from> <to>: hard links where the two share a file system, copies elsewhere.
link_files() {
    mkdir -p "$2"
    find "$1" -maxdepth 1 -type f -name '*.deb' -exec cp -l -t "$2" {} + 2>/dev/null ||
        find "$1" -maxdepth 1 -type f -name '*.deb' -exec cp -t "$2" {} +
}

# The packages of this run join the cache and replace the other versions of the same packages
# there; other chroots' packages stay. One run at a time changes the cache.
save_debs() {
    local deb name kept
    mkdir -p "$debs"
    (
        flock 9
        for deb in "$target"/var/cache/apt/archives/*.deb; do
            [[ -e $deb ]] || continue
            name=$(basename "$deb")
            for kept in "$debs/${name%%_*}"_*_"${name##*_}"; do
                [[ ! -e $kept || $(basename "$kept") == "$name" ]] || rm -f "$kept"
            done
            [[ -e $debs/$name ]] || cp -l "$deb" "$debs/" 2>/dev/null || cp "$deb" "$debs/"
        done
    ) 9>"$debs.lock"
}

bootstrap() {
    mkdir -p "$target/var/cache/apt/archives" "$debs"
    link_files "$debs" "$target/var/cache/apt/archives"
    log "debootstrap --variant=minbase $codename from $mirror"
    # debootstrap mounts /proc and /sys in the chroot while it installs: in a mount namespace of
    # its own, so that they go with it even if it is stopped half-way.
    unshare --mount --propagation private debootstrap --variant=minbase "$codename" "$target" "$mirror" \
        >"$logs/debootstrap.log" 2>&1 || {
        tail -20 "$logs/debootstrap.log" >&2
        return 1
    }
    cat >"$target/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    rm -f "$target/etc/apt/sources.list"
    # How the host's apt reaches the archive: its proxy, and whether it checks the Release files'
    # dates (an archive mirrored at a fixed date fails those checks).
    apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy) ' \
        >"$target/etc/apt/apt.conf.d/90host-archive" || true
    cp /etc/resolv.conf "$target/etc/resolv.conf"
    git clone -q --no-local --no-hardlinks "$root" "$target$inner"
    git -C "$target$inner" checkout -q --detach "$(git -C "$root" rev-parse HEAD)"
}

# in_chroot <unshare options> -- <command>: runs the command in the clone, in namespaces of its
# own, with /proc, a /dev of its own and a read-only /sys.
in_chroot() {
    local opts=() command netns=
    while [[ $1 != -- ]]; do opts+=("$1") && shift; done
    command=$2
    [[ " ${opts[*]} " != *" --net "* ]] || netns=1
    unshare --mount --propagation private --pid --fork --kill-child "${opts[@]}" \
        env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin TARGET="$target" NETNS="$netns" bash -c '
        set -e
        R=$TARGET command=("$@")
        [[ -z $NETNS ]] || ip link set lo up
        mount -t proc proc "$R/proc"
        mount -t sysfs -o ro sysfs "$R/sys"
        mount -t tmpfs -o mode=755,nosuid dev "$R/dev"
        for node in "null c 1 3" "zero c 1 5" "full c 1 7" "random c 1 8" "urandom c 1 9" "tty c 5 0"; do
            set -- $node
            mknod -m 666 "$R/dev/$1" "$2" "$3" "$4"
        done
        mkdir "$R/dev/pts" "$R/dev/shm"
        mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$R/dev/pts"
        ln -s pts/ptmx "$R/dev/ptmx"
        mount -t tmpfs -o mode=1777,nosuid,nodev shm "$R/dev/shm"
        ln -s /proc/self/fd "$R/dev/fd"
        ln -s /proc/self/fd/0 "$R/dev/stdin"
        ln -s /proc/self/fd/1 "$R/dev/stdout"
        ln -s /proc/self/fd/2 "$R/dev/stderr"
        mount -t tmpfs -o mode=755,nosuid,nodev run "$R/run"
        exec chroot "$R" "${command[@]}"
    ' in_chroot env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 CI="${CI:-}" DEBIAN_FRONTEND=noninteractive VELLARO_JOBS="${VELLARO_JOBS:-}" \
        VELLARO_QT_JOBS="${VELLARO_QT_JOBS:-}" VELLARO_TEST_JOBS="${VELLARO_TEST_JOBS:-}" bash -c "cd $inner && $command" &
    pid=$!
    wait "$pid"
}

# The cached Qt builds in, the new ones out (each folder is complete or absent: a build that
# stopped leaves no .complete and is not copied back).
copy_qt() {
    local from=$1 to=$2 dir
    [[ -d $from ]] || return 0
    mkdir -p "$to"
    for dir in "$from"/*/; do
        dir=${dir%/}
        [[ -e $dir/.complete && ! -e $to/$(basename "$dir")/.complete ]] || continue
        rm -rf "$to/$(basename "$dir")"
        cp -a "$dir" "$to/"
    done
}

mkdir -p "$root/build"
target=$(mktemp -d "$root/build/chroot-$codename.XXXXXX")
chmod 755 "$target"
logs=$root/build/ci-logs/$(basename "$target")
mkdir -p "$logs"
start=$SECONDS
bootstrap
log "chroot made in $((SECONDS - start)) s"
copy_qt "$qt_cache" "$target/root/.cache/vellaro/qt-mingw"

start=$SECONDS
log "online: $online"
in_chroot -- "$online"
log "online part done in $((SECONDS - start)) s"
save_debs
copy_qt "$target/root/.cache/vellaro/qt-mingw" "$qt_cache"

start=$SECONDS
log "offline, in a network namespace of its own: $offline"
status=0
in_chroot --net -- "$offline" || status=$?
log "offline part done in $((SECONDS - start)) s, exit $status"
pid=
cp -r "$target$inner/build/ci-logs/." "$logs/" 2>/dev/null || true
find "$target$inner/build" -name LastTest.log -exec cp -t "$logs" {} + 2>/dev/null || true
exit "$status"
