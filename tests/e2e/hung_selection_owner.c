/* A clipboard owner that never answers: takes the X selections named on the command line
 * (clipboard, primary) and then ignores every request for their contents, as a hung
 * program or a stopped xclip does. Prints "owner" once it holds them all, then lives until
 * it is killed. With --answer-after it is a slow owner instead: it answers each request
 * that many milliseconds late, with the text given (as UTF8_STRING; TARGETS names that);
 * --targets-after answers the question what it offers (TARGETS) after a delay of its own.
 * Each answer is told on stdout ("answered TARGETS", "answered text").
 *
 *   hung_selection_owner [--answer-after <ms> <text> [--targets-after <ms>]] clipboard|primary...
 */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <xcb/xcb.h>

#include "xcb_helpers.h"

struct late_answer {
    xcb_selection_request_event_t request;
    double due;
};

static void answer(xcb_connection_t* connection, const xcb_selection_request_event_t* request, const char* text,
                   xcb_atom_t targets, xcb_atom_t utf8) {
    const xcb_atom_t property = request->property != XCB_ATOM_NONE ? request->property : request->target;
    xcb_selection_notify_event_t notify;
    memset(&notify, 0, sizeof notify);
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    if (request->target == targets) {
        const xcb_atom_t offered[] = {targets, utf8};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32, 2,
                            offered);
    } else if (request->target == utf8) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, utf8, 8,
                            (uint32_t)strlen(text), text);
    } else {
        notify.property = XCB_ATOM_NONE;
    }
    xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, (const char*)&notify);
    xcb_flush(connection);
    /* What was answered, for a test to wait on. */
    printf("answered %s\n", request->target == targets ? "TARGETS" : request->target == utf8 ? "text" : "other");
    fflush(stdout);
}

static int owns(xcb_connection_t* connection, xcb_atom_t selection, xcb_window_t window) {
    xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), NULL);
    const int held = reply != NULL && reply->owner == window;
    free(reply);
    return held;
}

int main(int argc, char** argv) {
    int first = 1;
    double delay = -1;
    double targets_delay = -1;
    const char* text = "";
    if (argc > 3 && strcmp(argv[1], "--answer-after") == 0) {
        delay = atof(argv[2]);
        targets_delay = delay;
        text = argv[3];
        first = 4;
        if (argc > 5 && strcmp(argv[4], "--targets-after") == 0) {
            targets_delay = atof(argv[5]);
            first = 6;
        }
    }
    if (argc <= first) {
        fprintf(stderr, "usage: hung_selection_owner [--answer-after <ms> <text> [--targets-after <ms>]] "
                        "clipboard|primary...\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "hung_selection_owner: cannot open the display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, NULL);
    for (int i = first; i < argc; ++i) {
        const char* name = strcmp(argv[i], "clipboard") == 0 ? "CLIPBOARD"
                           : strcmp(argv[i], "primary") == 0 ? "PRIMARY"
                                                             : NULL;
        if (name == NULL) {
            fprintf(stderr, "hung_selection_owner: unknown selection '%s'\n", argv[i]);
            return 2;
        }
        const xcb_atom_t selection = atom(connection, name);
        xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
        if (!owns(connection, selection, window)) {
            fprintf(stderr, "hung_selection_owner: could not take %s\n", name);
            return 1;
        }
    }
    printf("owner\n");
    fflush(stdout);

    const xcb_atom_t targets = atom(connection, "TARGETS");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    struct late_answer late[64];
    int waiting = 0;
    struct pollfd fd = {xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(connection)) != NULL) {
            /* Hung, a request is read and dropped: no SelectionNotify is ever sent. */
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST && delay >= 0 && waiting < 64) {
                /* Kept in the order they fall due. */
                const xcb_selection_request_event_t* request = (xcb_selection_request_event_t*)event;
                const double due = now_ms() + (request->target == targets ? targets_delay : delay);
                int at = waiting;
                while (at > 0 && late[at - 1].due > due) {
                    late[at] = late[at - 1];
                    --at;
                }
                late[at].request = *request;
                late[at].due = due;
                ++waiting;
            }
            free(event);
        }
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return 0; /* the display went away */
        }
        while (waiting > 0 && late[0].due <= now_ms()) {
            answer(connection, &late[0].request, text, targets, utf8);
            memmove(&late[0], &late[1], (size_t)(waiting - 1) * sizeof late[0]);
            --waiting;
        }
        poll(&fd, 1, waiting > 0 ? (int)(late[0].due - now_ms()) + 1 : -1);
    }
}
