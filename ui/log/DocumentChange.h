// One step's edits as one change, merged as QTextDocument merges the removals and the
// insertions of an edit block: where the change starts, how long it was and how long it is.
#pragma once

#include <algorithm>

namespace vellaro::ui {

struct DocumentChange {
    int from = -1;  // none yet
    int oldLength = 0;
    int length = 0;

    bool empty() const noexcept { return from < 0; }
    void clear() noexcept { *this = {}; }

    // Characters inserted (a count above 0) or removed (below 0) at a position.
    void merge(int at, int addedOrRemoved) noexcept {
        const int added = std::max(0, addedOrRemoved);
        int removed = std::max(0, -addedOrRemoved);
        if (empty()) {
            from = at;
            oldLength = removed;
            length = added;
            return;
        }
        int gap = 0;
        if (at + removed < from) {
            gap = from - at - removed;
        } else if (at > from + length) {
            gap = at - (from + length);
        }
        const int overlapStart = std::max(at, from);
        const int overlapEnd = std::min(at + removed, from + length);
        const int removedInside = std::max(0, overlapEnd - overlapStart);
        removed -= removedInside;
        from = std::min(from, at);
        oldLength += removed + gap;
        length += added - removedInside + gap;
    }

    // A part of the text changed in place, a format's change: the change grows to hold it.
    void touch(int at, int size) noexcept {
        if (empty()) {
            from = at;
            oldLength = length = size;
            return;
        }
        const int start = std::min(at, from);
        const int end = std::max(at + size, from + length);
        const int grown = std::max(0, end - start - length);
        from = start;
        oldLength += grown;
        length += grown;
    }
};

}  // namespace vellaro::ui
