// Starts a program and watches the X server for its first window: prints the time from
// the exec to the map of that window (the window manager's frame, when one runs), then,
// once the program has settled, its resident memory from /proc. Ends the program.
//
//   startup_probe <settle ms> <program> [arguments...]
//   prints: <map ms> <VmHWM kB> <VmRSS kB>
//
// Only one program may start windows on the display while the probe watches it.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int MapTimeoutMs = 20'000;

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "startup_probe: %s\n", what);
    std::exit(2);
}

// The value in kB of one "Name:   1234 kB" line of /proc/<pid>/status, or -1.
long statusKb(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == name + ":") {
            long kb = -1;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

// Waits for the next map of a managed (not override-redirect) child of the root window.
bool waitForMap(xcb_connection_t* connection, double deadlineMs) {
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        while (Event event{xcb_poll_for_event(connection), &std::free}) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                reinterpret_cast<xcb_map_notify_event_t*>(event.get())->override_redirect == 0) {
                return true;
            }
        }
        if (xcb_connection_has_error(connection) != 0) {
            return false;
        }
        const double left = deadlineMs - nowMs();
        if (left <= 0) {
            return false;
        }
        poll(&fd, 1, static_cast<int>(left) + 1);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        die("usage: startup_probe <settle ms> <program> [arguments...]");
    }
    const int settleMs = std::atoi(argv[1]);

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        die("cannot connect to the X server");
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));
    if (error != nullptr) {
        die("cannot watch the root window");
    }

    const double startMs = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        die("fork failed");
    }
    if (child == 0) {
        close(xcb_get_file_descriptor(connection));
        execv(argv[2], argv + 2);
        std::perror("startup_probe: exec");
        _exit(127);
    }

    const bool mapped = waitForMap(connection, startMs + MapTimeoutMs);
    const double mapMs = nowMs() - startMs;
    if (mapped) {
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    }
    const long hwm = statusKb(child, "VmHWM");
    const long rss = statusKb(child, "VmRSS");

    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    xcb_disconnect(connection);
    if (!mapped) {
        die("no window was mapped");
    }
    std::printf("%.3f %ld %ld\n", mapMs, hwm, rss);
    return 0;
}
