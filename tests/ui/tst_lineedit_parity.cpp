// The operand field against Qt's own line edit: seeded random scripts of typing, pasting,
// composing, the focus leaving and coming back for any reason and the standard keys,
// played on a QLineEdit and on an OperandEdit from the same state, with clicks, double and
// triple clicks, shift-clicks, drags, middle clicks and texts dragged in from outside and
// dropped, or passing over, on texts both lay out alike, compared after every step (text,
// caret, selection, undo and redo, the clipboard and the primary selection, and which drag
// events were taken). Run once per keyboard scheme, picked by the platform theme the test
// links in (QT_QPA_PLATFORMTHEME=vellaro-x11 and so on).
//
// Where the line edit is wrong for the operand fields, the field keeps its own rule and
// the scripts stay clear of it: the line edit cuts its text at 32,767 characters (the
// fields take any length; the scripts' texts are short), and it lets Enter go on to the
// window (the fields keep it; state is compared after Enter, which changes nothing).
//
//   VELLARO_PARITY_SCRIPTS  scripts to play (default 3000)
//   VELLARO_PARITY_SEED     the first script's seed (default 1), or "random": drawn and printed
//   VELLARO_PARITY_VERBOSE  set: prints both states after every step
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QtPlugin>

#include <functional>

#include "OperandEdit.h"
#include "edit_state.h"
#include "scheme_in_force.h"
#include "seed_rows.h"

Q_IMPORT_PLUGIN(SchemeThemePlugin)

using vellaro::ui::OperandEdit;

namespace {

// The widgets' width: short texts fit, so both lay them out from the left edge and a
// click at x means the same place in either.
constexpr int MouseWidth = 400;

// The editor's state, and the clipboard and the primary selection it may have written.
struct Snapshot {
    vellaro::test::EditState edit;
    QString clipboard;
    QString primary;
    QString dragEvents;  // of a drag: which of its events the widget took

    bool operator==(const Snapshot&) const = default;
};

QString describe(const Snapshot& s) {
    return vellaro::test::describe(s.edit) + QStringLiteral(" clipboard \"%1\" primary \"%2\" drag events \"%3\"")
                                                     .arg(s.clipboard, s.primary, s.dragEvents);
}

QString primaryText() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString();
}

template <typename Edit>
Snapshot snapshot(const Edit& edit, const QString& dragEvents) {
    return {vellaro::test::editState(edit), QGuiApplication::clipboard()->text(), primaryText(), dragEvents};
}

void restoreClipboard(const QString& clipboard, const QString& primary) {
    QClipboard* board = QGuiApplication::clipboard();
    if (board->text() != clipboard) {
        board->setText(clipboard);
    }
    if (board->supportsSelection() && board->text(QClipboard::Selection) != primary) {
        board->setText(primary, QClipboard::Selection);
    }
}

// Pieces of text the scripts type and paste: digits and signs, Cyrillic, combining marks,
// emoji with joiners, skin tones and flags, Hebrew and Arabic among digits, and the
// characters of typography and direction people type.
const QStringList& pieces() {
    static const QStringList list = {
            QStringLiteral("0"),
            QStringLiteral("7"),
            QStringLiteral("12"),
            QStringLiteral("3,5"),
            QStringLiteral("."),
            QStringLiteral(","),
            QStringLiteral("-"),
            QStringLiteral("+"),
            QStringLiteral("e"),
            QStringLiteral("E"),
            QStringLiteral(" "),
            QStringLiteral("  "),
            QStringLiteral("\t"),
            QStringLiteral("..."),
            QStringLiteral("--"),
            QStringLiteral("1.5e-3"),
            QStringLiteral("_x"),
            QStringLiteral("ab"),
            QString::fromUtf16(u"привет"),
            QString::fromUtf16(u"ёж"),
            QString::fromUtf16(u"е\u0301"),
            QString::fromUtf16(u"e\u0301\u0323"),
            QString::fromUtf16(u"\u0301"),
            QString::fromUtf16(u"\U0001F600"),
            QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB"),
            QString::fromUtf16(u"\U0001F44D\U0001F3FD"),
            QString::fromUtf16(u"\U0001F1FA\U0001F1E6"),
            QString::fromUtf16(u"\U0001F1E9\U0001F1EA\U0001F1EB"),
            QString::fromUtf16(u"שלום"),
            QString::fromUtf16(u"\u05D0 12"),
            QString::fromUtf16(u"مرحبا"),
            QString::fromUtf16(u"\u0661\u0662"),
            QString::fromUtf16(u"\u0628\u0650"),
            QString::fromUtf16(u"\u2014"),
            QString::fromUtf16(u"\u00AB\u00BB"),
            QString::fromUtf16(u"\u2026"),
            QString::fromUtf16(u"\u200C"),
            QString::fromUtf16(u"\u200D"),
            QString::fromUtf16(u"\u200F"),
            QString::fromUtf16(u"\u200E"),
            QString::fromUtf16(u"\u00AD"),
            QString::fromUtf16(u"\u2068x\u2069"),
            // shown as a blank before Qt 6.8, as itself from then on
            QString::fromUtf16(u"\uFFFC"),
    };
    return list;
}

// The keys of the scripts with the texts a keyboard gives them.
struct Key {
    int key;
    const char16_t* text;
};
const Key keys[] = {
        {Qt::Key_Left, u""},   {Qt::Key_Right, u""},    {Qt::Key_Up, u""},          {Qt::Key_Down, u""},
        {Qt::Key_Home, u""},   {Qt::Key_End, u""},      {Qt::Key_Backspace, u"\b"}, {Qt::Key_Delete, u"\x7f"},
        {Qt::Key_Insert, u""}, {Qt::Key_Return, u"\r"}, {Qt::Key_Enter, u"\r"},     {Qt::Key_Escape, u"\x1b"},
        {Qt::Key_A, u"a"},     {Qt::Key_C, u"c"},       {Qt::Key_V, u"v"},          {Qt::Key_X, u"x"},
        {Qt::Key_Z, u"z"},     {Qt::Key_Y, u"y"},       {Qt::Key_U, u"u"},          {Qt::Key_K, u"k"},
        {Qt::Key_D, u"d"},     {Qt::Key_E, u"e"},       {Qt::Key_H, u"h"},          {Qt::Key_W, u"w"},
        {Qt::Key_B, u"b"},     {Qt::Key_F, u"f"},       {Qt::Key_F14, u""},         {Qt::Key_F16, u""},
        {Qt::Key_F18, u""},    {Qt::Key_F20, u""},      {Qt::Key_PageUp, u""},      {Qt::Key_PageDown, u""},
};

// Modifiers, the plain and the common ones most often.
const Qt::KeyboardModifiers modifierSets[] = {
        Qt::NoModifier,      Qt::NoModifier,
        Qt::ShiftModifier,   Qt::ControlModifier,
        Qt::ControlModifier, Qt::ControlModifier | Qt::ShiftModifier,
        Qt::AltModifier,     Qt::AltModifier | Qt::ShiftModifier,
        Qt::KeypadModifier,
};

// One step of a script, played the same on either widget.
struct Step {
    enum Kind { Type, Press, Clipboard, Commit, ImSelection, Refocus, Mouse, Drop } kind;
    // Drop: what the drag does (start), coming in at x and dropped at toX.
    enum Drag { CopyDrop, MoveDrop, PassOver, LinksOnly };
    QString text;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    int start = 0;
    int length = 0;
    int repeat = 1;  // a key held down, or pressed again and again
    // Mouse: clicks (1 to 3, a double and a triple click), x and, for a drag, the x it
    // goes to; start is then the button.
    int clicks = 1;
    int x = 0;
    int toX = -1;
    // Refocus: why the focus leaves and why it comes back.
    Qt::FocusReason out = Qt::TabFocusReason;
    Qt::FocusReason in = Qt::TabFocusReason;

    QString name() const {
        switch (kind) {
            case Type:
                return QStringLiteral("type \"%1\"").arg(text);
            case Press:
                return QStringLiteral("key %1 x%2")
                        .arg(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString())
                        .arg(repeat);
            case Clipboard:
                return QStringLiteral("clipboard \"%1\"").arg(text);
            case Commit:
                return QStringLiteral("input method commits \"%1\"").arg(text);
            case ImSelection:
                return QStringLiteral("input method selects %1+%2").arg(start).arg(length);
            case Refocus:
                return QStringLiteral("focus out (reason %1) and in (reason %2)").arg(out).arg(in);
            case Mouse:
                return QStringLiteral("%1%2 click%3 at %4%5")
                        .arg(modifiers & Qt::ShiftModifier ? QStringLiteral("shift ") : QString())
                        .arg(start == Qt::MiddleButton ? QStringLiteral("middle") : QStringLiteral("left"))
                        .arg(clicks == 1 ? QString() : QStringLiteral(" x%1").arg(clicks))
                        .arg(x)
                        .arg(toX >= 0 ? QStringLiteral(" dragged to %1").arg(toX) : QString());
            case Drop: {
                const char* what[] = {"copied in", "moved in", "passing over", "links only"};
                return QStringLiteral("drag \"%1\" (%2%3) in at %4 to %5")
                        .arg(text, QLatin1String(what[start]), text.isNull() ? QStringLiteral(", no text") : QString())
                        .arg(x)
                        .arg(toX);
            }
        }
        return {};
    }
};

QString randomText(QRandomGenerator& random, int most) {
    QString text;
    const int count = random.bounded(most + 1);
    for (int i = 0; i < count; ++i) {
        text += pieces()[random.bounded(static_cast<int>(pieces().size()))];
    }
    return text;
}

Step randomStep(QRandomGenerator& random) {
    Step step{Step::Press, {}, 0, {}, 0, 0, 1};
    const int roll = random.bounded(100);
    if (roll < 30) {
        step.kind = Step::Type;
        step.text = pieces()[random.bounded(static_cast<int>(pieces().size()))];
    } else if (roll < 34) {
        step.kind = Step::Clipboard;
        step.text = randomText(random, 3);
    } else if (roll < 38) {
        step.kind = Step::Commit;
        const QStringList composed = {QString::fromUtf16(u"é"), QString::fromUtf16(u"ё"), QString::fromUtf16(u"ü"),
                                      QString::fromUtf16(u"한"), QStringLiteral("a")};
        step.text = composed[random.bounded(static_cast<int>(composed.size()))];
    } else if (roll < 40) {
        step.kind = Step::ImSelection;
        step.start = random.bounded(6);
        step.length = random.bounded(-3, 4);
    } else if (roll < 42) {
        step.kind = Step::Refocus;
        // Tab, Shift+Tab and a mnemonic select all coming in; a menu or another window
        // going out leaves the selection.
        const Qt::FocusReason reasons[] = {Qt::TabFocusReason,   Qt::BacktabFocusReason,      Qt::ShortcutFocusReason,
                                           Qt::PopupFocusReason, Qt::ActiveWindowFocusReason, Qt::MouseFocusReason,
                                           Qt::OtherFocusReason};
        step.out = reasons[random.bounded(static_cast<int>(std::size(reasons)))];
        step.in = reasons[random.bounded(static_cast<int>(std::size(reasons)))];
    } else if (roll < 50) {
        step.kind = Step::Mouse;
        const int what = random.bounded(6);
        step.start = what == 5 ? Qt::MiddleButton : Qt::LeftButton;
        step.clicks = what == 2 ? 2 : what == 3 ? 3 : 1;
        step.modifiers = what == 1 ? Qt::ShiftModifier : Qt::NoModifier;
        step.x = random.bounded(MouseWidth);
        step.toX = what == 4 ? random.bounded(MouseWidth) : -1;
    } else if (roll < 56) {
        step.kind = Step::Drop;
        step.start = random.bounded(4);
        step.text = randomText(random, 3);  // none at all, at times: a drag with an empty text
        step.x = random.bounded(MouseWidth);
        // Often dropped where it came in, at the caret the typing left there.
        step.toX = random.bounded(3) == 0 ? step.x : random.bounded(MouseWidth);
    } else {
        const Key& key = keys[random.bounded(static_cast<int>(std::size(keys)))];
        step.key = key.key;
        step.modifiers = modifierSets[random.bounded(static_cast<int>(std::size(modifierSets)))];
        step.text = QString::fromUtf16(key.text);
        if (random.bounded(4) == 0) {
            step.repeat = 2 + random.bounded(3);
        }
        if (step.modifiers & Qt::ControlModifier && !step.text.isEmpty() && step.text[0].isLetter()) {
            step.text = QChar(step.text[0].unicode() - u'a' + 1);  // Ctrl+A gives ^A
        } else if (step.modifiers & Qt::ShiftModifier && !step.text.isEmpty() && step.text[0].isLetter()) {
            step.text = step.text.toUpper();
        }
    }
    return step;
}

void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

void sendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers, int x) {
    const QPointF at(x, widget->height() / 2);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

void playMouse(QWidget* widget, const Step& step) {
    const auto button = Qt::MouseButton(step.start);
    for (int click = 1; click <= step.clicks; ++click) {
        sendMouse(widget, click == 2 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, button, button,
                  step.modifiers, step.x);
        if (step.toX >= 0) {
            sendMouse(widget, QEvent::MouseMove, Qt::NoButton, button, step.modifiers, (step.x + step.toX) / 2);
            sendMouse(widget, QEvent::MouseMove, Qt::NoButton, button, step.modifiers, step.toX);
        }
        sendMouse(widget, QEvent::MouseButtonRelease, button, Qt::NoButton, step.modifiers,
                  step.toX >= 0 ? step.toX : step.x);
    }
}

// A drag from another program, as the window hands it on: the widget sees it come in and
// move to where it is dropped, or leave; a widget that refuses it sees no more of it.
QString playDrag(QWidget* widget, const Step& step) {
    QMimeData data;
    if (step.start == Step::LinksOnly) {
        data.setUrls({QUrl(QStringLiteral("file:///tmp/12"))});
    } else {
        data.setText(step.text);
    }
    const Qt::DropAction action = step.start == Step::MoveDrop ? Qt::MoveAction : Qt::CopyAction;
    const int y = widget->height() / 2;
    QString taken;
    QDragEnterEvent enter(QPoint(step.x, y), action, &data, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &enter);
    taken += enter.isAccepted() ? QLatin1Char('E') : QLatin1Char('e');
    if (!enter.isAccepted()) {
        return taken;
    }
    QDragMoveEvent move(QPoint(step.toX, y), action, &data, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &move);
    taken += move.isAccepted() ? QLatin1Char('M') : QLatin1Char('m');
    if (step.start == Step::PassOver || !move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(widget, &leave);
        return taken;
    }
    QDropEvent drop(QPointF(step.toX, y), action, &data, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &drop);
    taken += drop.isAccepted() ? QLatin1Char('D') : QLatin1Char('d');
    return taken;
}

QString play(QWidget* widget, const Step& step) {
    switch (step.kind) {
        case Step::Drop:
            return playDrag(widget, step);
        case Step::Type:
            // One key per code point, as a keyboard types them.
            for (const char32_t c : step.text.toUcs4()) {
                const QString one = QString::fromUcs4(&c, 1);
                sendKey(widget, c < 0x80 ? int(QChar(c).toUpper().unicode()) : int(Qt::Key_unknown), Qt::NoModifier,
                        one);
            }
            break;
        case Step::Press:
            for (int i = 0; i < step.repeat; ++i) {
                sendKey(widget, step.key, step.modifiers, step.text);
            }
            break;
        case Step::Clipboard:
            QGuiApplication::clipboard()->setText(step.text);
            break;
        case Step::Commit: {
            QInputMethodEvent commit;
            commit.setCommitString(step.text);
            QApplication::sendEvent(widget, &commit);
            break;
        }
        case Step::ImSelection: {
            QInputMethodEvent select(QString(), {{QInputMethodEvent::Selection, step.start, step.length, {}}});
            QApplication::sendEvent(widget, &select);
            break;
        }
        case Step::Mouse:
            playMouse(widget, step);
            break;
        case Step::Refocus: {
            QFocusEvent out(QEvent::FocusOut, step.out);
            QApplication::sendEvent(widget, &out);
            QFocusEvent in(QEvent::FocusIn, step.in);
            QApplication::sendEvent(widget, &in);
            break;
        }
    }
    return {};
}

// Whether a click lands on the same character in both: the text runs left to right and
// fits, so neither is scrolled. The line edit aligns a right-to-left paragraph to the
// right, where the field keeps every text left-aligned.
// Both are painted first: the line edit sets its scroll when it paints, and Qt's text
// layout gives a soft hyphen at the end its width only once it has been drawn.
bool sameLayout(QLineEdit& line, QWidget& field) {
    const QString& text = line.text();
    if (text.isRightToLeft() || line.fontMetrics().horizontalAdvance(text) > MouseWidth - 40) {
        return false;
    }
    line.repaint();
    field.repaint();
    return true;
}

}  // namespace

class LineEditParity : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keyScripts_data();
    void keyScripts();

private:
    QLineEdit line_;
    OperandEdit field_;
};

void LineEditParity::initTestCase() {
    const QByteArray theme = qgetenv("QT_QPA_PLATFORMTHEME");
    qInfo("platform %s, theme %s", qPrintable(QGuiApplication::platformName()), theme.constData());
    QVERIFY(schemeAskedForIsInForce());
    // The test holds the clipboard and the primary selection from its start, as it does after
    // its first copy anyway: the field reads them at once, where from no owner at all an X
    // server's answer comes later, after the step is compared (tst_paste_order tests that).
    // A row of seeds then plays alike whichever ran before it, in this process or not.
    QClipboard* board = QGuiApplication::clipboard();
    board->setText(QString());
    if (board->supportsSelection()) {
        board->setText(QString(), QClipboard::Selection);
        QVERIFY(board->ownsClipboard() && board->ownsSelection());
    }
    for (QWidget* widget : {static_cast<QWidget*>(&line_), static_cast<QWidget*>(&field_)}) {
        widget->resize(MouseWidth, 40);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
    }
}

void LineEditParity::keyScripts_data() {
    addSeedRows(3000);
}

void LineEditParity::keyScripts() {
    QFETCH(quint32, firstSeed);
    QFETCH(int, scripts);
    const bool verbose = qEnvironmentVariableIsSet("VELLARO_PARITY_VERBOSE");
    int steps = 0;
    int mouseSteps = 0;
    int dropSteps = 0;
    QStringList differences;
    for (int n = 0; n < scripts; ++n) {
        const quint32 seed = firstSeed + quint32(n);
        QRandomGenerator random(seed);
        const QString initial = randomText(random, 6);
        line_.setText(initial);
        field_.setText(initial);
        restoreClipboard(randomText(random, 2), QString());
        QStringList played;
        const int length = 4 + random.bounded(20);
        for (int i = 0; i < length; ++i) {
            const Step step = randomStep(random);
            if ((step.kind == Step::Mouse || step.kind == Step::Drop) && !sameLayout(line_, field_)) {
                continue;
            }
            played << step.name();
            mouseSteps += step.kind == Step::Mouse ? 1 : 0;
            dropSteps += step.kind == Step::Drop ? 1 : 0;
            const QString clipboard = QGuiApplication::clipboard()->text();
            const QString primary = primaryText();
            const QString lineTook = play(&line_, step);
            const Snapshot expected = snapshot(line_, lineTook);
            restoreClipboard(clipboard, primary);
            const QString fieldTook = play(&field_, step);
            const Snapshot actual = snapshot(field_, fieldTook);
            ++steps;
            if (verbose) {
                qInfo("%s\n    line edit: %s\n    field:     %s", qPrintable(step.name()),
                      qPrintable(describe(expected)), qPrintable(describe(actual)));
            }
            if (actual != expected) {
                differences << QStringLiteral("seed %1, text \"%2\": %3\n    line edit: %4\n    field:     %5")
                                       .arg(seed)
                                       .arg(initial, played.join(QStringLiteral(", ")), describe(expected),
                                            describe(actual));
                break;
            }
        }
    }
    qInfo("%d scripts, %d steps (%d with the mouse, %d drags) compared on %s with theme %s: %d differences", scripts,
          steps, mouseSteps, dropSteps, qPrintable(QGuiApplication::platformName()),
          qgetenv("QT_QPA_PLATFORMTHEME").constData(), int(differences.size()));
    for (const QString& difference : differences.mid(0, 10)) {
        qWarning("%s", qPrintable(difference));
    }
    QCOMPARE(differences.size(), 0);
}

QTEST_MAIN(LineEditParity)
#include "tst_lineedit_parity.moc"
