/*
 * Recomputes the window's maximum size whenever a screen is added, removed or changes geometry,
 * and checks the window's resize events against it. The two paths share only that maximum, which
 * the event filter reads back from the window.
 */
#include "WindowSizeBound.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

namespace vellaro::ui {

namespace {

QRect virtualDesktop() {
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens()) {
        desktop |= screen->geometry();
    }
    return desktop;
}

}  // namespace

WindowSizeBound::WindowSizeBound(QWidget& window) : QObject(&window), window_(window), designSize_(window.size()) {
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        applyBound();
    });
    // Queued, so the union is taken after the removal signal has been delivered.
    connect(qApp, &QGuiApplication::screenRemoved, this, &WindowSizeBound::applyBound, Qt::QueuedConnection);
    window_.installEventFilter(this);
    applyBound();
}

QSize WindowSizeBound::bound() const {
    // Per dimension: screens spanning 3840 × 1080 and a design size of 400 × 1200 give 3840 ×
    // 1200; without screens the design size remains.
    return virtualDesktop().size().expandedTo(designSize_);
}

void WindowSizeBound::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &WindowSizeBound::applyBound);
}

void WindowSizeBound::applyBound() {
    window_.setMaximumSize(bound());
}

bool WindowSizeBound::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Resize) {
        const QSize size = static_cast<const QResizeEvent*>(event)->size();
        const QSize bounded = size.boundedTo(window_.maximumSize());
        if (bounded != size) {
            // The new size is within the maximum, so its own resize event passes the filter.
            window_.resize(bounded);
            return true;  // the widgets never see the size that was refused
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vellaro::ui
