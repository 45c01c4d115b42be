// Slices of a long text, as both editors lay them out: a step of the caret or a measure
// lays out only the text around a position, never the whole of a line of millions of
// characters.
#pragma once

#include <QString>
#include <QStringView>
#include <QTextLayout>

#include <functional>

namespace vellaro::ui {

inline int sizeOf(QStringView text) noexcept {
    return static_cast<int>(text.size());
}

// Where a slice may start and end without splitting a surrogate pair: a slice never starts
// or ends on a pair's second half.
inline int pairStart(QStringView text, int from) noexcept {
    return from > 0 && from < sizeOf(text) && text[from].isLowSurrogate() ? from - 1 : from;
}
inline int pairEnd(QStringView text, int to) noexcept {
    return to > 0 && to < sizeOf(text) && text[to].isLowSurrogate() ? to + 1 : to;
}
inline void widenToPairs(QStringView text, int& from, int& to) noexcept {
    from = pairStart(text, from);
    to = pairEnd(text, to);
}

struct SliceStep {
    int target;   // the position QTextLayout's step gives
    int laidOut;  // the widest slice laid out for it, in characters
};

// The next (forward) or previous cursor position from position in text, as QTextLayout
// gives it on the whole text, found on a slice around the position: a step that ends at
// the slice's edge looks again on a slice sixteen times wider, up to a widest one. A word
// longer than that (10^7 digits) is crossed in strides of the widest slice, each well
// within a keystroke's time. shownPart, where given, is what the slice [from, to) of text
// is laid out as (the field shows controls as blanks).
using ShownPart = std::function<QString(int from, int to)>;
SliceStep stepInSlices(const QString& text, int position, bool forward, QTextLayout::CursorMode mode,
                       const ShownPart& shownPart = {});

}  // namespace vellaro::ui
