#include "PendingPastes.h"

#include <algorithm>

namespace vellaro::ui {

PendingPastes::Id PendingPastes::add(int from, int to) {
    const Id id = next_++;
    waiting_.push_back({id, {from, to}});
    return id;
}

void PendingPastes::edited(int position, int removed, int added) {
    const int end = position + removed;
    const int shift = added - removed;
    // A place inside what went is where the new text ends: a paste replaces what is left.
    const auto follow = [&](int at) { return at <= position ? at : at >= end ? at + shift : position + added; };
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
            range.from = follow(range.from);
            range.to = std::max(range.from, follow(range.to));
        }
    }
}

std::optional<PendingPastes::Range> PendingPastes::take(Id id) {
    const auto found = std::find_if(waiting_.begin(), waiting_.end(), [id](const Waiting& w) { return w.id == id; });
    if (found == waiting_.end()) {
        return std::nullopt;
    }
    const Range range = found->range;
    waiting_.erase(found);
    return range;
}

bool PendingPastes::holds(QEvent& event) {
    if (&event == released_ || (waiting_.empty() && held_.empty())) {
        return false;
    }
    held_.emplace_back(event.clone());
    event.accept();
    return true;
}

void PendingPastes::release(const Handler& handler) {
    if (releasing_) {
        return;  // a paste that landed while waiting input is handled: the loop below goes on
    }
    releasing_ = true;
    while (waiting_.empty() && !held_.empty()) {
        const std::unique_ptr<QEvent> event = std::move(held_.front());
        held_.pop_front();
        released_ = event.get();
        handler(*event);
        released_ = nullptr;
    }
    releasing_ = false;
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
