#include "Controls.h"

#include "EditMenu.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace vellaro::ui {

void showEditMenu(QWidget* owner, const EditEntry (&entries)[5], const QPoint& globalPos) {
    QMenu menu(owner);
    for (const EditEntry& entry : entries) {
        if (&entry == &entries[4]) {
            menu.addSeparator();
        }
        QAction* action = menu.addAction(editMenuLabel(entry.text));
        action->setEnabled(entry.enabled);
        QObject::connect(action, &QAction::triggered, owner, entry.run);
    }
    menu.exec(globalPos);
}

QuietScrollBar::Look QuietScrollBar::currentLook() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

void QuietScrollBar::sliderChange(SliderChange change) {
    if (currentLook() == shown_) {
        return;  // the same pixels again
    }
    QScrollBar::sliderChange(change);
}

void QuietScrollBar::paintEvent(QPaintEvent* event) {
    shown_ = currentLook();
    QScrollBar::paintEvent(event);
}

void ClickButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click arrives just before this event and has put the
    // button down; taking it up again without a click makes the release a no-op.
    setDown(false);
    event->accept();
}

namespace {

bool isActivationKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter || event.key() == Qt::Key_Space;
}

bool hasNoModifier(const QKeyEvent& event) {
    return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

void ClickButton::keyPressEvent(QKeyEvent* event) {
    if (!isActivationKey(*event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    if (hasNoModifier(*event)) {
        click();
        event->accept();
    } else {
        event->ignore();  // Qt's own handling would press on Shift+Space
    }
}

}  // namespace vellaro::ui
