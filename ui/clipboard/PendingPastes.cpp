#include "PendingPastes.h"

#include <algorithm>

namespace vellaro::ui {

PendingPastes::Id PendingPastes::add(int from, int to) {
    const Id id = next_++;
    waiting_.push_back({id, {from, to}, false});
    return id;
}

void PendingPastes::edited(int position, int removed, int added) {
    const int end = position + removed;
    const int shift = added - removed;
    for (Waiting& paste : waiting_) {
        Range& range = paste.range;
        // Text inserted at a spot goes after a paste waiting there, before a selection
        // waiting there.
        const bool before = end <= range.from && (position < range.from || range.from < range.to);
        const bool after = position >= range.to;
        if (before) {
            range.from += shift;
            range.to += shift;
        } else if (!after) {
            paste.voided = true;
        }
    }
}

std::optional<PendingPastes::Range> PendingPastes::take(Id id) {
    const auto found = std::find_if(waiting_.begin(), waiting_.end(), [id](const Waiting& w) { return w.id == id; });
    if (found == waiting_.end()) {
        return std::nullopt;
    }
    const Waiting paste = *found;
    waiting_.erase(found);
    if (paste.voided) {
        return std::nullopt;
    }
    return paste.range;
}

int PendingPastes::placeAfter(int position, Range range, int length) noexcept {
    if (position < range.from) {
        return position;
    }
    if (position > range.to) {
        return position + length - (range.to - range.from);
    }
    return range.from + length;
}

}  // namespace vellaro::ui
