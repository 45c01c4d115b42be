/* How long a window's event loop takes to answer: sends the window manager's ping
 * (_NET_WM_PING) to a window and waits for the pong that its toolkit sends back from the
 * event loop. Prints the time in milliseconds, or "none" and exits 1 if no answer came
 * within the limit.
 *
 *   window_ping <window id> <limit in seconds>
 */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <xcb/xcb.h>

#include "xcb_helpers.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: window_ping <window id> <limit in seconds>\n");
        return 2;
    }
    const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const double limit_ms = atof(argv[2]) * 1e3;
    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fprintf(stderr, "window_ping: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    /* The pong goes to the root window, to whoever listens for its structure events. */
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);

    /* A timestamp of our own, so that the window manager's pings are told apart. */
    const uint32_t stamp = (uint32_t)now_ms() | 1u;
    xcb_client_message_event_t message;
    memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    const double start = now_ms();
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char*)&message);
    xcb_flush(connection);

    struct pollfd fd = {xcb_get_file_descriptor(connection), POLLIN, 0};
    int status = -1;
    while (status < 0) {
        xcb_generic_event_t* event;
        while (status < 0 && (event = xcb_poll_for_event(connection)) != NULL) {
            const int pong = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                             ((xcb_client_message_event_t*)event)->type == protocols &&
                             ((xcb_client_message_event_t*)event)->data.data32[0] == ping &&
                             ((xcb_client_message_event_t*)event)->data.data32[1] == stamp;
            free(event);
            if (pong) {
                printf("%.0f\n", now_ms() - start);
                status = 0;
            }
        }
        if (status >= 0) {
            break;
        }
        if (xcb_connection_has_error(connection)) {
            fprintf(stderr, "window_ping: the display went away\n");
            status = 2;
            break;
        }
        const double left = limit_ms - (now_ms() - start);
        if (left <= 0) {
            printf("none\n");
            status = 1;
            break;
        }
        poll(&fd, 1, (int)left + 1);
    }
    xcb_disconnect(connection);
    return status;
}
