// Runs one command that acts on a window (a key, a click) and times, on the X server,
// how long the program takes to show its answer: the pixels of a region of that window
// changing, or a new top-level window (an error box) coming up and being painted.
// The answer counts as shown at the last change of those pixels before they have been
// still for a while, so a window first mapped blank and then painted counts once painted.
//
//   long_text_probe <timeout ms> <window> <x> <y> <width> <height> <command>...
//   prints: <ms> region | <ms> box | timeout
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double StillMs = 300;  // longer than a frame, shorter than a caret's blink
constexpr double PollMs = 2;

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "long_text_probe: %s\n", what);
    std::exit(2);
}

struct Region {
    xcb_window_t window;
    int16_t x, y;
    uint16_t width, height;
};

// The pixels of a region; empty when the window is gone or not viewable.
std::string pixels(xcb_connection_t* connection, const Region& region) {
    const xcb_get_image_cookie_t cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, region.window, region.x,
                                                        region.y, region.width, region.height, ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(xcb_get_image_reply(connection, cookie, nullptr),
                                                                       &std::free);
    if (!reply) {
        return {};
    }
    const auto* data = reinterpret_cast<const char*>(xcb_get_image_data(reply.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_image_data_length(reply.get())));
}

Region wholeWindow(xcb_connection_t* connection, xcb_window_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    if (!geometry) {
        return {window, 0, 0, 0, 0};
    }
    return {window, 0, 0, geometry->width, geometry->height};
}

// A top-level window mapped since the command started, if any: the box's frame.
xcb_window_t newTopLevel(xcb_connection_t* connection) {
    using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;
    xcb_window_t mapped = XCB_NONE;
    while (Event event{xcb_poll_for_event(connection), &std::free}) {
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
            if (map->override_redirect == 0) {
                mapped = map->window;
            }
        }
    }
    return mapped;
}

// Follows one region until it has been still for StillMs; returns the time of its last change.
struct Watch {
    Region region;
    std::string last;
    double changedAt = -1;

    bool poll(xcb_connection_t* connection, double now) {  // true once settled after a change
        std::string current = pixels(connection, region);
        if (current != last) {
            last = std::move(current);
            changedAt = now;
        }
        return changedAt >= 0 && now - changedAt >= StillMs;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 8) {
        die("usage: long_text_probe <timeout ms> <window> <x> <y> <width> <height> <command>...");
    }
    const double timeoutMs = std::atof(argv[1]);
    Region target{static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)),
                  static_cast<int16_t>(std::atoi(argv[3])), static_cast<int16_t>(std::atoi(argv[4])),
                  static_cast<uint16_t>(std::atoi(argv[5])), static_cast<uint16_t>(std::atoi(argv[6]))};

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        die("cannot connect to the X server");
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    Watch field{target, pixels(connection, target)};
    if (field.last.empty()) {
        die("cannot read the window's pixels");
    }

    const double startMs = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        die("fork failed");
    }
    if (child == 0) {
        close(xcb_get_file_descriptor(connection));
        execvp(argv[7], argv + 7);
        std::perror("long_text_probe: exec");
        _exit(127);
    }

    std::unique_ptr<Watch> box;
    const char* outcome = "timeout";
    double at = 0;
    for (;;) {
        const double now = nowMs();
        if (!box) {
            if (const xcb_window_t window = newTopLevel(connection); window != XCB_NONE) {
                box = std::make_unique<Watch>(Watch{wholeWindow(connection, window), {}});
            }
        }
        if (box && box->poll(connection, now)) {
            outcome = "box";
            at = box->changedAt;
            break;
        }
        if (!box && field.poll(connection, now)) {
            outcome = "region";
            at = field.changedAt;
            break;
        }
        if (now - startMs > timeoutMs) {
            break;
        }
        ::poll(nullptr, 0, static_cast<int>(PollMs));
    }
    int status = 0;
    waitpid(child, &status, 0);
    xcb_disconnect(connection);
    if (std::strcmp(outcome, "timeout") == 0) {
        std::printf("timeout\n");
        return 1;
    }
    std::printf("%.1f %s\n", at - startMs, outcome);
    return 0;
}
