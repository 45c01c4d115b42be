// Pastes that still wait for their text, and the user's input that came after them. A paste
// goes where the caret, or the selection it replaces, was when the user asked for it, and
// the keys, clicks and compositions that follow it wait behind it, to be handled in the
// order the user gave them once its text is in (or once its owner's time is up, as though
// it had brought nothing). The window goes on meanwhile: it paints, and the program's lines
// and a screen reader's edits go in at once, moving the place a paste lands on along.
#pragma once

#include <QEvent>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellaro::ui {

class PendingPastes {
public:
    using Id = std::uint64_t;
    struct Range {
        int from;
        int to;
        friend bool operator==(const Range&, const Range&) = default;
    };
    // Handles input that waited, as the widget's own handler would have.
    using Handler = std::function<void(QEvent& event)>;

    // A paste that will replace [from, to) of the text; from == to inserts at that spot.
    Id add(int from, int to);
    // The text [position, position + removed) gave way to added characters. Text that goes
    // in at the very spot of a waiting paste goes after it; an edit that overlaps the text
    // a paste would replace leaves it what is left of that text.
    void edited(int position, int removed, int added);
    // Where the paste lands now, and forgets it; nothing when it is unknown or was cleared.
    std::optional<Range> take(Id id);
    // Forgets every waiting paste: the whole text was replaced.
    void clear() noexcept { waiting_.clear(); }
    bool empty() const noexcept { return waiting_.empty(); }

    // Whether input must wait: a paste waits, or input before it still does. If so, keeps a
    // copy of the event to handle later, and accepts it.
    bool holds(QEvent& event);
    // Handles the input that waited, in its order, through handler, until a paste it asks
    // for waits in its turn; handled input that comes meanwhile goes behind it.
    void release(const Handler& handler);

    // Where a position of the text is once length characters have replaced range: one
    // inside the range or at its edges goes after the pasted text, as a paste leaves the caret.
    static int placeAfter(int position, Range range, int length) noexcept;

private:
    struct Waiting {
        Id id;
        Range range;
    };
    std::vector<Waiting> waiting_;
    std::deque<std::unique_ptr<QEvent>> held_;
    bool releasing_ = false;
    const QEvent* released_ = nullptr;  // the event being handled now, that waited
    Id next_ = 1;
};

}  // namespace vellaro::ui
