// How large the window may grow. A window manager or any X client may ask a window for any
// size, and Qt paints a top-level window into a backing store as large as the window: at
// 40000 × 40000 pixels that is 6 GB and seconds of filling. No screen shows a window larger
// than the desktop, so that is the bound.
#pragma once

#include <QObject>
#include <QSize>

class QWidget;
class QScreen;

namespace vellaro::ui {

// Keeps window no larger than the virtual desktop (the union of all screens), and never
// bounds it below the size it has when this is made, its design size. The bound follows
// screens as they come, go and change, and is a hint to the window manager; a size beyond
// it that is imposed anyway (by a client, with no window manager to refuse it) is asked
// back before anything is painted at it. Lives as a child of the window.
class WindowSizeBound : public QObject {
    Q_OBJECT
public:
    explicit WindowSizeBound(QWidget& window);

    // The largest size the window may take now, in logical pixels.
    QSize bound() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchScreen(QScreen* screen);
    void applyBound();

    QWidget& window_;
    const QSize designSize_;
};

}  // namespace vellaro::ui
