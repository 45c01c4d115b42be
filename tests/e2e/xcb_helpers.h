/* What the C helpers of the desktop tests share: atoms by name and a clock. */
#pragma once

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <xcb/xcb.h>

/* The atom of that name, XCB_ATOM_NONE if the server did not answer. */
static inline xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
    if (reply == NULL) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t found = reply->atom;
    free(reply);
    return found;
}

/* Milliseconds on the monotonic clock. */
static inline double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}
