/*
 * Finds the next or previous caret position by laying out only a slice of the text around the
 * position, and a wider one when the answer touches a cut. The size of the largest slice laid out
 * is returned with the target.
 */
#include "TextSlices.h"

#include <algorithm>

namespace vellaro::ui {

namespace {

// The first slice reaches this far either side of the position, the widest this far.
constexpr int FirstReach = 256;
constexpr int WidestReach = 1 << 16;

}  // namespace

SliceStep stepInSlices(const QString& text, int position, bool forward, QTextLayout::CursorMode mode,
                       const ShownPart& shownPart) {
    const int size = sizeOf(text);
    int laidOut = 0;
    // The reaches are 256, 4096 and 65536, so three layouts at most.
    for (int reach = FirstReach;; reach *= 16) {
        int from = std::max(0, position - reach);
        int to = std::min(size, position + reach);
        widenToPairs(text, from, to);
        const QTextLayout layout(shownPart ? shownPart(from, to) : text.mid(from, to - from));
        laidOut = std::max(laidOut, to - from);
        const int step = forward ? layout.nextCursorPosition(position - from, mode)
                                 : layout.previousCursorPosition(position - from, mode);
        const int target = from + step;
        // A step that ends at a cut may have been stopped by it; at the text's own start or end it
        // is real.
        const bool atEdge = forward ? (target >= to && to < size) : (target <= from && from > 0);
        if (!atEdge || reach >= WidestReach) {
            return {target, laidOut};
        }
    }
}

}  // namespace vellaro::ui
