/*
 * Compares the slider's rectangle and end positions with those recorded at the last paint, and
 * drops a change that leaves them equal.
 */
#include "QuietScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace vellaro::ui {

QuietScrollBar::Shown QuietScrollBar::currentlyShown() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

void QuietScrollBar::sliderChange(SliderChange change) {
    if (currentlyShown() == shown_) {
        return;  // the same pixels again
    }
    QScrollBar::sliderChange(change);
}

void QuietScrollBar::paintEvent(QPaintEvent* event) {
    // Recorded at paint, not in sliderChange, so changes that come before the repaint are still
    // compared with what was last drawn.
    shown_ = currentlyShown();
    QScrollBar::paintEvent(event);
}

}  // namespace vellaro::ui
