// The operand field against Qt's own line edit for mouse drags: the same presses, moves
// and releases played on both from the same state, the caret and the selection compared
// after every event. Drags well above or below the press, drags after a double click,
// and drags out past either edge of a text longer than the field, where the caret goes
// as far as the mouse and the view follows it.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTest>

#include "OperandEdit.h"

using vellaro::ui::OperandEdit;

namespace {

// One mouse event: what, and where, relative to the middle of the field's left edge.
struct Event {
    enum Kind { Press, DoubleClick, Move, Release, Home, End } kind;
    int x = 0;
    int dy = 0;
};

using Script = QList<Event>;

void send(QWidget* widget, const Event& event) {
    if (event.kind == Event::Home || event.kind == Event::End) {
        QKeyEvent press(QEvent::KeyPress, event.kind == Event::Home ? Qt::Key_Home : Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        return;
    }
    const QPointF at(event.x, widget->height() / 2 + event.dy);
    const auto type = event.kind == Event::Press         ? QEvent::MouseButtonPress
                      : event.kind == Event::DoubleClick ? QEvent::MouseButtonDblClick
                      : event.kind == Event::Move        ? QEvent::MouseMove
                                                         : QEvent::MouseButtonRelease;
    const Qt::MouseButton button = event.kind == Event::Move ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = event.kind == Event::Release ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent mouse(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &mouse);
}

// A double click as the window system delivers it: press, release, press and double click.
Script doubleClickAt(int x) {
    return {{Event::Press, x}, {Event::Release, x}, {Event::Press, x}, {Event::DoubleClick, x}};
}

template <typename Edit>
QString state(const Edit& edit) {
    return QStringLiteral("cursor %1 selection %2 \"%3\"")
            .arg(edit.cursorPosition())
            .arg(edit.selectionStart())
            .arg(edit.selectedText());
}

}  // namespace

class LineEditMouse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drags_data();
    void drags();

private:
    QLineEdit line_;
    OperandEdit field_;
};

void LineEditMouse::initTestCase() {
    // The line edit's distance for a drag to select to the start or the end.
    QCOMPARE(QGuiApplication::styleHints()->mouseQuickSelectionThreshold(), 10);
    for (QWidget* widget : {static_cast<QWidget*>(&line_), static_cast<QWidget*>(&field_)}) {
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
    }
}

void LineEditMouse::drags_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<Script>("script");

    const QString words = QStringLiteral("12,5 + 0.75e-3 678");
    const QString digits = QStringLiteral("1234567890").repeated(8);
    QTest::newRow("below the press selects to the end")
            << words << 300
            << Script{{Event::Press, 30}, {Event::Move, 40, 4}, {Event::Move, 40, 11}, {Event::Release, 40, 11}};
    QTest::newRow("above the press selects to the start")
            << words << 300 << Script{{Event::Press, 60}, {Event::Move, 50, -11}, {Event::Release, 50, -11}};
    QTest::newRow("back within reach of the line")
            << words << 300 << Script{{Event::Press, 60},     {Event::Move, 60, 30}, {Event::Move, 90, 2},
                                      {Event::Move, 20, -30}, {Event::Move, 30, 0},  {Event::Release, 30}};
    QTest::newRow("at the reach exactly, the line")
            << words << 300
            << Script{{Event::Press, 60}, {Event::Move, 90, 10}, {Event::Move, 20, -10}, {Event::Release, 20}};
    QTest::newRow("double click then drag right")
            << words << 300
            << (doubleClickAt(40) << Event{Event::Move, 70} << Event{Event::Move, 110} << Event{Event::Release, 110});
    QTest::newRow("double click then drag left")
            << words << 300
            << (doubleClickAt(70) << Event{Event::Move, 45} << Event{Event::Move, 5} << Event{Event::Release, 5});
    QTest::newRow("double click then drag below")
            << words << 300 << (doubleClickAt(70) << Event{Event::Move, 45, 20} << Event{Event::Release, 45, 20});
    QTest::newRow("past the right edge, a little then far")
            << digits << 120 << Script{{Event::Home},      {Event::Press, 10}, {Event::Move, 125},   {Event::Move, 140},
                                       {Event::Move, 200}, {Event::Move, 400}, {Event::Release, 400}};
    QTest::newRow("past the right edge and back")
            << digits << 120 << Script{{Event::Home},     {Event::Press, 30}, {Event::Move, 180},
                                       {Event::Move, 60}, {Event::Move, 130}, {Event::Release, 130}};
    QTest::newRow("out past the right edge, then past the left")
            << digits << 120
            << Script{{Event::Home},     {Event::Press, 60}, {Event::Move, 300},  {Event::Move, 110},
                      {Event::Move, -5}, {Event::Move, -40}, {Event::Move, -120}, {Event::Release, -120}};
    QTest::newRow("past the left edge to the start")
            << digits << 120 << Script{{Event::End}, {Event::Press, 60}, {Event::Move, -2000}, {Event::Release, -2000}};
}

void LineEditMouse::drags() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(Script, script);
    for (QWidget* widget : {static_cast<QWidget*>(&line_), static_cast<QWidget*>(&field_)}) {
        widget->resize(width, 40);
    }
    line_.setText(text);
    field_.setText(text);
    line_.repaint();  // the line edit sets its scroll when it paints
    field_.repaint();
    for (int i = 0; i < script.size(); ++i) {
        send(&line_, script[i]);
        line_.repaint();
        send(&field_, script[i]);
        field_.repaint();
        QVERIFY2(state(field_) == state(line_), qPrintable(QStringLiteral("after event %1: line edit %2, field %3")
                                                                   .arg(i)
                                                                   .arg(state(line_), state(field_))));
    }
}

QTEST_MAIN(LineEditMouse)
#include "tst_lineedit_mouse.moc"
