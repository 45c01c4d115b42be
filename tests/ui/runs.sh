# Shared by workers.sh and spread.sh, sourced: the runs of a test program started at once.
#
# await_runs <scratch> <pid>...: waits for each run in turn, shows its output ($scratch/<k>.log)
# under its number, and sets failed_runs to the number of runs that failed.
await_runs() {
    local scratch=$1 pids=("${@:2}") k status
    failed_runs=0
    for k in "${!pids[@]}"; do
        status=0
        wait "${pids[k]}" || status=$?
        echo "--- run $k of ${#pids[@]}: exit code $status"
        cat "$scratch/$k.log"
        ((status == 0)) || failed_runs=$((failed_runs + 1))
    done
}
