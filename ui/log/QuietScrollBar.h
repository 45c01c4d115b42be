// The log's vertical scroll bar.
#pragma once

#include <QRect>
#include <QScrollBar>

namespace vellaro::ui {

// A scroll bar that repaints only when what it shows has changed. A line added to a long
// log moves the slider by less than a pixel, and redrawing the bar would cost more than
// the line itself; the log's vertical bar is one.
class QuietScrollBar : public QScrollBar {
    Q_OBJECT
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Shown {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown currentlyShown() const;

    Shown shown_;
};

}  // namespace vellaro::ui
