// Where pastes that still wait for their text will land. A paste goes where the caret, or
// the selection it replaces, was when the user asked for it; edits made while its text is
// on its way move that place along, and one that touches the text the paste would replace
// (or removes the spot it goes to) voids it: the user has since changed what it was meant for.
#pragma once

#include <cstdint>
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

    // A paste that will replace [from, to) of the text; from == to inserts at that spot.
    Id add(int from, int to);
    // The text [position, position + removed) gave way to added characters. Text typed at
    // the very spot of a waiting paste goes after it, in the order the user asked for them.
    void edited(int position, int removed, int added);
    // Where the paste lands now, and forgets it; nothing when it was voided or is unknown.
    std::optional<Range> take(Id id);
    // Voids every waiting paste: the whole text was replaced.
    void clear() noexcept { waiting_.clear(); }
    bool empty() const noexcept { return waiting_.empty(); }

    // Where a position of the text is once length characters have replaced range: one
    // inside the range or at its edges goes after the pasted text, as a paste leaves the caret.
    static int placeAfter(int position, Range range, int length) noexcept;

private:
    struct Waiting {
        Id id;
        Range range;
        bool voided;
    };
    std::vector<Waiting> waiting_;
    Id next_ = 1;
};

}  // namespace vellaro::ui
