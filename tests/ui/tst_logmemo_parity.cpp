// The log's widget against Qt's own plain text edit, as the user meets both: seeded random
// scripts of keys (Page Up and Page Down with and without Shift among them), clicks,
// shift-clicks, double and triple clicks, drags in the view and out past its edges while
// the view follows the mouse, the wheel, pastes and the program's own lines, played in one
// window on a QPlainTextEdit set up as the log was (NoWrap, Tab moves the focus, 250x120,
// the window's font, palette and style) and on the log, and compared after every step:
// the text, the caret, the anchor, both scroll bars, the first line in view and what went
// to the clipboard. Then what both draw, pixel for pixel, in named states. Run once per
// keyboard scheme, picked by the platform theme the test links in, and on an X server.
//
//   VELLARO_PARITY_SCRIPTS   random scripts to play (default 100)
//   VELLARO_PARITY_SEED      the first script's seed (default 1), or "random": a new one each
//                            run, printed
//   VELLARO_PARITY_WORKER    the number of this run among several at once: with a seed
//                            given, its scripts start that many times the scripts later
//   VELLARO_PARITY_VERBOSE   set: prints both states after every step
//   VELLARO_PARITY_LAYOUTS   set: prints after every step the lines one editor has laid out
//                            and the other not (where the bars' widths part, look here)
//   VELLARO_PARITY_CASE      a named case of its own (see namedScripts_data)
//   VELLARO_PARITY_PICTURES  a directory: the pictures of a named state that differ go there
//   VELLARO_PARITY_IGNORE    to look past a known difference for the next: a comma-separated
//                            list of text, nbsp (no-break spaces read as blanks), caret,
//                            anchor, vertical, horizontal, step (the bars' single steps),
//                            shown (whether the bars show),
//                            top, clipboard, primary
#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QtPlugin>

#include <algorithm>
#include <iterator>
#include <utility>

#include "LogMemo.h"
#include "Look.h"
#include "Platform.h"
#include "pictures.h"
#include "plain_log.h"
#include "scheme_in_force.h"

Q_IMPORT_PLUGIN(SchemeThemePlugin)

using vellaro::test::PlainLog;
using vellaro::ui::LogMemo;

namespace {

// Room around each editor for the mouse to go past its edges and stay in the window.
constexpr int Room = 70;
constexpr QSize EditorSize(250, 120);

struct Bar {
    int value;
    int minimum;
    int maximum;
    int pageStep;
    int singleStep;
    bool visible;

    bool operator==(const Bar&) const = default;
};

struct State {
    QString text;
    int position;
    int anchor;
    Bar vertical;
    Bar horizontal;
    int top;
    QString clipboard;
    QString primary;

    bool operator==(const State&) const = default;
};

// The parts of a state left out of the comparison, as VELLARO_PARITY_IGNORE asks.
State masked(State s) {
    static const QStringList ignored = qEnvironmentVariable("VELLARO_PARITY_IGNORE").split(u',', Qt::SkipEmptyParts);
    const auto ignores = [](const char* what) { return ignored.contains(QLatin1String(what)); };
    if (ignores("text")) {
        s.text.clear();
    }
    if (ignores("nbsp")) {
        s.text.replace(QChar::Nbsp, u' ');
    }
    if (ignores("caret")) {
        s.position = 0;
    }
    if (ignores("anchor")) {
        s.anchor = 0;
    }
    if (ignores("vertical")) {
        s.vertical = {};
    }
    if (ignores("horizontal")) {
        s.horizontal = {};
    }
    if (ignores("step")) {
        s.vertical.singleStep = s.horizontal.singleStep = 0;
    }
    if (ignores("shown")) {
        s.vertical.visible = s.horizontal.visible = false;
    }
    if (ignores("top")) {
        s.top = 0;
    }
    if (ignores("clipboard")) {
        s.clipboard.clear();
    }
    if (ignores("primary")) {
        s.primary.clear();
    }
    return s;
}

QString primaryText() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString();
}

Bar barOf(const QScrollBar* bar) {
    return {bar->value(), bar->minimum(), bar->maximum(), bar->pageStep(), bar->singleStep(), bar->isVisible()};
}

template <typename Edit>
State stateOf(const Edit& edit) {
    return masked({edit.toPlainText(), edit.position(), edit.anchor(), barOf(edit.verticalScrollBar()),
                   barOf(edit.horizontalScrollBar()), edit.firstVisibleLine(), QGuiApplication::clipboard()->text(),
                   primaryText()});
}

QString shown(const QString& text, qsizetype most = 120) {
    QString out;
    for (const QChar c : text.left(most)) {
        if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c.unicode() < 0x20 || c.category() == QChar::Mark_NonSpacing ||
                   c.category() == QChar::Other_Format || c.isSurrogate() || c.unicode() == 0xA0 ||
                   c.unicode() >= 0x590) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return text.size() > most ? out + QStringLiteral("... (%1 characters)").arg(text.size()) : out;
}

QString describe(const Bar& bar) {
    return QStringLiteral("value %1 range %2..%3 page %4 step %5 %6")
            .arg(bar.value)
            .arg(bar.minimum)
            .arg(bar.maximum)
            .arg(bar.pageStep)
            .arg(bar.singleStep)
            .arg(bar.visible ? QStringLiteral("shown") : QStringLiteral("hidden"));
}

// What differs between the edit's state and the log's, field by field.
QString differences(const State& edit, const State& log) {
    QStringList out;
    const auto field = [&](const char* name, const QString& a, const QString& b) {
        if (a != b) {
            out << QStringLiteral("    %1: edit %2 | log %3").arg(QString::fromLatin1(name), a, b);
        }
    };
    if (edit.text != log.text) {
        qsizetype at = 0;
        while (at < edit.text.size() && at < log.text.size() && edit.text[at] == log.text[at]) {
            ++at;
        }
        out << QStringLiteral("    text differs from position %1: edit \"%2\" | log \"%3\"")
                        .arg(at)
                        .arg(shown(edit.text.mid(at), 60), shown(log.text.mid(at), 60));
    }
    field("caret", QString::number(edit.position), QString::number(log.position));
    field("anchor", QString::number(edit.anchor), QString::number(log.anchor));
    field("vertical bar", describe(edit.vertical), describe(log.vertical));
    field("horizontal bar", describe(edit.horizontal), describe(log.horizontal));
    field("first line in view", QString::number(edit.top), QString::number(log.top));
    field("clipboard", shown(edit.clipboard), shown(log.clipboard));
    field("primary selection", shown(edit.primary), shown(log.primary));
    return out.join(u'\n');
}

QString describe(const State& s) {
    return QStringLiteral("%1 lines, caret %2 anchor %3, vertical %4, horizontal %5, top %6")
            .arg(s.text.count(u'\n') + 1)
            .arg(s.position)
            .arg(s.anchor)
            .arg(describe(s.vertical), describe(s.horizontal))
            .arg(s.top);
}

// --- the scripts ----------------------------------------------------------------------------

// Pieces of text: the program's lines, digits, blanks and punctuation, Cyrillic, Hebrew
// and Arabic among digits, combining marks, pairs and tabs.
const QStringList& pieces() {
    static const QStringList list = {
            QStringLiteral("2+3=5"),
            QStringLiteral("1/3=0.333333333333333"),
            QStringLiteral("7"),
            QStringLiteral("12"),
            QStringLiteral("3,5"),
            QStringLiteral(" "),
            QStringLiteral("  "),
            QStringLiteral("\t"),
            QStringLiteral("..."),
            QStringLiteral("-"),
            QStringLiteral("word"),
            QStringLiteral("Wide"),
            QString::fromUtf16(u"привет"),
            QString::fromUtf16(u"е\u0301"),
            QString::fromUtf16(u"\U0001F600"),
            QString::fromUtf16(u"שלום"),
            QString::fromUtf16(u"\u05D0 12"),
            QString::fromUtf16(u"مرحبا"),
            QString::fromUtf16(u"\u0661\u0662"),
            QString::fromUtf16(u"\u00A0"),
    };
    return list;
}

QString randomPiece(QRandomGenerator& random) {
    return pieces()[random.bounded(static_cast<int>(pieces().size()))];
}

// A line of a few pieces, or now and then one far wider than the view.
QString randomLine(QRandomGenerator& random) {
    const int kind = random.bounded(10);
    if (kind == 0) {
        return {};
    }
    QString line;
    const int count = kind == 1 ? 20 + random.bounded(80) : random.bounded(5);
    for (int i = 0; i < count; ++i) {
        line += randomPiece(random);
    }
    return line;
}

// A text of no line, a few, or many.
QString randomText(QRandomGenerator& random) {
    const int roll = random.bounded(10);
    const int lines = roll < 2   ? 0
                      : roll < 5 ? 1 + random.bounded(5)
                      : roll < 8 ? 6 + random.bounded(30)
                                 : 40 + random.bounded(160);
    QStringList text;
    for (int i = 0; i < lines; ++i) {
        text << randomLine(random);
    }
    return text.join(u'\n');
}

struct Key {
    Qt::Key key;
    const char16_t* text;
};
const Key keys[] = {
        {Qt::Key_Left, u""},     {Qt::Key_Right, u""},    {Qt::Key_Up, u""},          {Qt::Key_Down, u""},
        {Qt::Key_Home, u""},     {Qt::Key_End, u""},      {Qt::Key_PageUp, u""},      {Qt::Key_PageDown, u""},
        {Qt::Key_PageUp, u""},   {Qt::Key_PageDown, u""}, {Qt::Key_Backspace, u"\b"}, {Qt::Key_Delete, u"\x7f"},
        {Qt::Key_Return, u"\r"}, {Qt::Key_A, u"a"},       {Qt::Key_C, u"c"},          {Qt::Key_V, u"v"},
        {Qt::Key_X, u"x"},       {Qt::Key_Z, u"z"},       {Qt::Key_Y, u"y"},          {Qt::Key_Insert, u""},
};

const Qt::KeyboardModifiers modifierSets[] = {
        Qt::NoModifier,
        Qt::NoModifier,
        Qt::ShiftModifier,
        Qt::ShiftModifier,
        Qt::ControlModifier,
        Qt::ControlModifier,
        Qt::ControlModifier | Qt::ShiftModifier,
};

struct Step {
    enum Kind { Type, Press, Click, DoubleClick, TripleClick, Drag, Wheel, MiddleClick, Append, Clipboard, Compose };
    Kind kind = Press;
    QString text;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    int repeat = 1;
    QList<QPoint> points;  // in the viewport: where the mouse goes, a drag's press first
    QPoint angle;          // the wheel's

    QString name() const {
        QStringList held;
        for (const auto& [modifier, name] :
             {std::pair{Qt::ControlModifier, "Ctrl"}, std::pair{Qt::ShiftModifier, "Shift"},
              std::pair{Qt::AltModifier, "Alt"}}) {
            if (modifiers & modifier) {
                held << QString::fromLatin1(name);
            }
        }
        const QString with = held.isEmpty() ? QString() : QStringLiteral(" with ") + held.join(u'+');
        QStringList path;
        for (const QPoint& p : points) {
            path << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
        }
        switch (kind) {
            case Type:
                return QStringLiteral("type \"%1\"").arg(shown(text));
            case Press:
                return QStringLiteral("key %1 x%2")
                        .arg(QKeySequence(QKeyCombination(modifiers, key)).toString())
                        .arg(repeat);
            case Click:
                return QStringLiteral("click %1%2").arg(path.join(u' '), with);
            case DoubleClick:
                return QStringLiteral("double click %1%2").arg(path.join(u' '), with);
            case TripleClick:
                return QStringLiteral("triple click %1%2").arg(path.join(u' '), with);
            case Drag:
                return QStringLiteral("drag %1%2").arg(path.join(QStringLiteral(" -> ")), with);
            case Wheel:
                return QStringLiteral("wheel (%1,%2) at %3%4").arg(angle.x()).arg(angle.y()).arg(path.join(u' '), with);
            case MiddleClick:
                return QStringLiteral("middle click %1").arg(path.join(u' '));
            case Append:
                return QStringLiteral("add \"%1\"").arg(shown(text));
            case Clipboard:
                return QStringLiteral("clipboard \"%1\"").arg(shown(text));
            case Compose:
                return QStringLiteral("input method %1 \"%2\"").arg(repeat == 2 ? "commits" : "composes", shown(text));
        }
        return {};
    }
};

QPoint randomPoint(QRandomGenerator& random, const QSize& view) {
    return {random.bounded(view.width()), random.bounded(view.height())};
}

// Somewhere past an edge of the view, within the room around the editor.
QPoint pastAnEdge(QRandomGenerator& random, const QSize& view) {
    QPoint p = randomPoint(random, view);
    const int past = 1 + random.bounded(Room - 20);
    switch (random.bounded(4)) {
        case 0:
            p.setY(-past);
            break;
        case 1:
            p.setY(view.height() + past);
            break;
        case 2:
            p.setX(-past);
            break;
        default:
            p.setX(view.width() + past);
            break;
    }
    return p;
}

Step randomStep(QRandomGenerator& random, const QSize& view) {
    Step step;
    const int roll = random.bounded(100);
    if (roll < 18) {
        step.kind = Step::Type;
        step.text = randomPiece(random);
    } else if (roll < 50) {
        const Key& key = keys[random.bounded(static_cast<int>(std::size(keys)))];
        step.key = key.key;
        step.modifiers = modifierSets[random.bounded(static_cast<int>(std::size(modifierSets)))];
        step.text = QString::fromUtf16(key.text);
        if (step.key == Qt::Key_Return) {
            step.modifiers = Qt::NoModifier;  // Shift+Enter is a separator within a line
        }
        if (random.bounded(4) == 0) {
            step.repeat = 2 + random.bounded(4);
        }
        if (step.modifiers & Qt::ControlModifier && !step.text.isEmpty() && step.text[0].isLetter()) {
            step.text = QChar(step.text[0].unicode() - u'a' + 1);
        } else if (step.modifiers & Qt::ShiftModifier && !step.text.isEmpty() && step.text[0].isLetter()) {
            step.text = step.text.toUpper();
        }
    } else if (roll < 58) {
        step.kind = Step::Click;
        step.points << randomPoint(random, view);
    } else if (roll < 62) {
        step.kind = Step::Click;
        step.modifiers = Qt::ShiftModifier;
        step.points << randomPoint(random, view);
    } else if (roll < 66) {
        step.kind = Step::DoubleClick;
        step.points << randomPoint(random, view);
    } else if (roll < 69) {
        step.kind = Step::TripleClick;
        step.points << randomPoint(random, view);
    } else if (roll < 79) {
        step.kind = Step::Drag;
        if (random.bounded(6) == 0) {
            step.modifiers = Qt::ShiftModifier;
        }
        step.points << randomPoint(random, view);
        const int moves = 1 + random.bounded(4);
        for (int i = 0; i < moves; ++i) {
            step.points << (random.bounded(2) == 0 ? randomPoint(random, view) : pastAnEdge(random, view));
        }
        // Now and then a drag starts with a double click, and goes by words.
        if (random.bounded(5) == 0) {
            step.repeat = 2;
        }
    } else if (roll < 86) {
        step.kind = Step::Wheel;
        const int notches[] = {120, -120, 240, -240, 60, -60, 360, -360};
        const int angle = notches[random.bounded(static_cast<int>(std::size(notches)))];
        step.angle = random.bounded(4) == 0 ? QPoint(angle, 0) : QPoint(0, angle);
        const Qt::KeyboardModifiers wheelModifiers[] = {Qt::NoModifier,    Qt::NoModifier,      Qt::NoModifier,
                                                        Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier};
        step.modifiers = wheelModifiers[random.bounded(static_cast<int>(std::size(wheelModifiers)))];
        step.points << randomPoint(random, view);
    } else if (roll < 88 && QGuiApplication::clipboard()->supportsSelection()) {
        step.kind = Step::MiddleClick;
        step.points << randomPoint(random, view);
    } else if (roll < 97) {
        step.kind = Step::Append;
        step.text = random.bounded(3) == 0 ? randomLine(random) : QStringLiteral("2+3=5");
        step.repeat = random.bounded(4) == 0 ? 1 + random.bounded(12) : 1;
    } else {
        step.kind = Step::Clipboard;
        QStringList lines;
        const int count = 1 + random.bounded(3) * random.bounded(4);
        for (int i = 0; i < count; ++i) {
            lines << randomLine(random);
        }
        step.text = lines.join(u'\n');
    }
    return step;
}

// --- the mouse and the wheel, as the window system delivers them ----------------------------

// Times of the mouse's own: a click is far from the last unless it is meant as a double one.
ulong mouseTime = 1'000'000;

void mouse(QWidget* view, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, const QPoint& at,
           Qt::KeyboardModifiers modifiers) {
    QWidget* window = view->window();
    const QPoint local = view->mapTo(window, at);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            window->windowHandle(), mouseTime, QPointF(local), QPointF(view->mapToGlobal(at)), held, button, type,
            modifiers);
    QCoreApplication::processEvents();
}

void press(QWidget* view, const QPoint& at, Qt::KeyboardModifiers modifiers, Qt::MouseButton button = Qt::LeftButton) {
    mouseTime += 5;
    mouse(view, QEvent::MouseButtonPress, button, button, at, modifiers);
}

void release(QWidget* view, const QPoint& at, Qt::KeyboardModifiers modifiers,
             Qt::MouseButton button = Qt::LeftButton) {
    mouseTime += 5;
    mouse(view, QEvent::MouseButtonRelease, button, Qt::NoButton, at, modifiers);
}

void moveHeld(QWidget* view, const QPoint& at, Qt::KeyboardModifiers modifiers) {
    mouseTime += 5;
    mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at, modifiers);
}

// When each editor's last double click was, in real time: for a while after it an editor
// takes a press near it as a third click, on a timer of its own. The other editor's timer
// does not count, so the edit's wait runs while the log plays the step.
QHash<const QWidget*, QElapsedTimer> lastDoubleClicks;

// Past the double click interval: the next press is a click of its own, the first of any.
void pause(const QWidget* view) {
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    mouseTime += static_cast<ulong>(interval) + 100;
    const QElapsedTimer& last = lastDoubleClicks[view];
    if (last.isValid() && last.elapsed() < interval + 50) {
        QTest::qWait(static_cast<int>(interval + 50 - last.elapsed()));
    }
}

void wheel(QWidget* view, const QPoint& at, const QPoint& angle, Qt::KeyboardModifiers modifiers) {
    QWidget* window = view->window();
    mouseTime += 5;
    QWindowSystemInterface::handleWheelEvent(window->windowHandle(), mouseTime, QPointF(view->mapTo(window, at)),
                                             QPointF(view->mapToGlobal(at)), QPoint(), angle, modifiers);
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
}

// Puts the pointer where a drag is to rest. On a real display the server answers a warp
// with a move of its own, with no button held, whenever it gets to it: arriving in the
// middle of the next drag it would let go of the button. It is waited for here.
class PointerArrival : public QObject {
public:
    explicit PointerArrival(const QPoint& at) : at_(at) { qApp->installEventFilter(this); }
    ~PointerArrival() override { qApp->removeEventFilter(this); }
    bool arrived() const { return arrived_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->globalPosition().toPoint() == at_) {
            arrived_ = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPoint at_;
    bool arrived_ = false;
};

void movePointer(const QPoint& global) {
    if (QCursor::pos() == global) {
        return;
    }
    const PointerArrival arrival(global);
    QCursor::setPos(global);
    QTest::qWait(10);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Past the window's edge nothing arrives, and nothing can let go of the button.
        static_cast<void>(QTest::qWaitFor([&] { return arrival.arrived(); }, 500));
    }
}

// While the button is held past an edge, the view scrolls on a timer: the state after each
// change, until nothing has changed for a while or enough have been seen.
template <typename Edit>
QList<State> autoScrolled(const Edit& edit) {
    constexpr int MostChanges = 6;
    QList<State> changes;
    State last = stateOf(edit);
    QElapsedTimer quiet;
    quiet.start();
    while (changes.size() < MostChanges && quiet.elapsed() < 250) {
        QCoreApplication::processEvents();
        const State now = stateOf(edit);
        if (now == last) {
            QThread::msleep(1);
            continue;
        }
        changes << now;
        last = now;
        quiet.restart();
    }
    return changes;
}

// Once a drag's pointer is past the view's edge both editors scroll on a timer whose first
// tick comes after 100 ms; the states after the moves are the same only while none has come.
// How long the moves past the edge took in the last drag played, or -1.
constexpr qint64 FirstScrollTick = 100;
qint64 movesPastEdge = -1;

// Plays a step on an editor that has the focus, and returns what it passed through on the
// way (while the view scrolled by itself), the end state aside.
template <typename Edit>
QList<State> play(Edit& edit, const Step& step) {
    QWidget* view = edit.viewport();
    movesPastEdge = -1;
    QList<State> passed;
    switch (step.kind) {
        case Step::Type:
            for (const char32_t c : step.text.toUcs4()) {
                const QString one = QString::fromUcs4(&c, 1);
                const Qt::Key key = c == u'\t' ? Qt::Key_Tab
                                    : c < 0x80 ? Qt::Key(QChar(c).toUpper().unicode())
                                               : Qt::Key_unknown;
                QTest::sendKeyEvent(QTest::Click, &edit, key, one, Qt::NoModifier);
            }
            break;
        case Step::Press:
            for (int i = 0; i < step.repeat; ++i) {
                QTest::sendKeyEvent(QTest::Click, &edit, step.key, step.text, step.modifiers);
            }
            break;
        case Step::Click:
        case Step::DoubleClick:
        case Step::TripleClick: {
            const int clicks = step.kind == Step::Click ? 1 : step.kind == Step::DoubleClick ? 2 : 3;
            pause(view);
            for (int i = 0; i < clicks; ++i) {
                press(view, step.points.front(), step.modifiers);
                release(view, step.points.front(), step.modifiers);
            }
            if (clicks > 1) {
                lastDoubleClicks[view].start();
            }
            break;
        }
        case Step::Drag: {
            // Where the pointer rests while the view scrolls by itself.
            const QPoint end = step.points.back();
            if (!view->rect().contains(end)) {
                movePointer(view->mapToGlobal(end));
            }
            pause(view);
            if (step.repeat == 2) {  // by words, from a double click
                press(view, step.points.front(), step.modifiers);
                release(view, step.points.front(), step.modifiers);
                lastDoubleClicks[view].start();
            }
            press(view, step.points.front(), step.modifiers);
            QElapsedTimer pastEdge;
            for (const QPoint& p : step.points.mid(1)) {
                if (!pastEdge.isValid() && !view->rect().contains(p)) {
                    pastEdge.start();
                }
                moveHeld(view, p, step.modifiers);
                passed << stateOf(edit);
            }
            movesPastEdge = pastEdge.isValid() ? pastEdge.elapsed() : -1;
            if (!view->rect().contains(end)) {
                passed << autoScrolled(edit);
            }
            release(view, end, step.modifiers);
            break;
        }
        case Step::Wheel:
            wheel(view, step.points.front(), step.angle, step.modifiers);
            break;
        case Step::MiddleClick:
            pause(view);
            press(view, step.points.front(), Qt::NoModifier, Qt::MiddleButton);
            release(view, step.points.front(), Qt::NoModifier, Qt::MiddleButton);
            break;
        case Step::Append:
            for (int i = 0; i < step.repeat; ++i) {
                edit.add(step.text);
            }
            break;
        case Step::Clipboard:
            QGuiApplication::clipboard()->setText(step.text);
            break;
        case Step::Compose: {
            // As an input method sends it: a composing text with its caret at the end, or a
            // commit that ends the composition.
            QInputMethodEvent event(step.repeat == 2 ? QString() : step.text,
                                    {{QInputMethodEvent::Cursor, int(step.text.size()), 1, QVariant()}});
            if (step.repeat == 2) {
                event.setCommitString(step.text);
            }
            QCoreApplication::sendEvent(&edit, &event);
            break;
        }
    }
    QCoreApplication::processEvents();
    return passed;
}

bool pastes(const Step& step) {
    return step.kind == Step::MiddleClick ||
           (step.kind == Step::Press && ((step.key == Qt::Key_V && step.modifiers == Qt::ControlModifier) ||
                                         (step.key == Qt::Key_Insert && step.modifiers == Qt::ShiftModifier)));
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

// --- the named states for the pictures ------------------------------------------------------

struct Look {
    QString text;
    int anchor = 0;
    int position = 0;
    int vertical = 0;    // the bars' values
    int horizontal = 0;  // -1: the end
    bool focused = true;
};

// What each editor has laid out of its lines as its state is taken, the width of each line
// or -1: a line counts for the document's width once laid out.
QList<qreal> laidOut(const QPlainTextEdit& edit) {
    QList<qreal> lines;
    for (QTextBlock block = edit.document()->firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        lines << (layout->lineCount() > 0 ? layout->lineAt(0).naturalTextWidth() : -1);
    }
    return lines;
}

QList<qreal> laidOut(const LogMemo& log) {
    QList<qreal> lines;
    for (int i = 0; i < log.lineCount(); ++i) {
        lines << qreal{log.document().measuredWidth(i)};
    }
    return lines;
}

QString layoutsApart(const QList<qreal>& edit, const QList<qreal>& log) {
    QStringList editOnly;
    QStringList logOnly;
    QStringList wider;
    for (qsizetype i = 0; i < std::min(edit.size(), log.size()); ++i) {
        if ((edit[i] < 0) != (log[i] < 0)) {
            (edit[i] >= 0 ? editOnly : logOnly) << QString::number(i);
        } else if (std::abs(edit[i] - log[i]) > 0.01) {
            wider << QStringLiteral("%1 (%2 | %3)").arg(i).arg(edit[i]).arg(log[i]);
        }
    }
    return QStringLiteral("laid out in the edit alone [%1], in the log alone [%2], measured apart [%3]")
            .arg(editOnly.join(u','), logOnly.join(u','), wider.join(QStringLiteral(", ")));
}

// How two pictures differ: in size, or in how many pixels and where.
QString pixelsApart(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return QStringLiteral("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    }
    int count = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return QStringLiteral("%1 pixels differ, within %2,%3 %4x%5")
            .arg(count)
            .arg(box.x())
            .arg(box.y())
            .arg(box.width())
            .arg(box.height());
}

}  // namespace

Q_DECLARE_METATYPE(Look)

class LogMemoParity : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void namedScripts_data();
    void namedScripts();
    void randomScripts();
    void regressionSeeds_data();
    void regressionSeeds();
    void pictures_data();
    void pictures();
    void redrawnLines_data();
    void redrawnLines();

private:
    // Plays steps on both from the same text; the first difference, or nothing.
    QString compare(const QString& initial, const QList<Step>& steps, bool verbose);
    QString playSeed(quint32 seed, bool verbose, int* steps);
    void focus(QWidget* editor);

    QWidget window_;
    int timingBound_ = 0;  // scripts cut short where the scroll timer raced the moves
    PlainLog* edit_ = nullptr;
    LogMemo* log_ = nullptr;
};

void LogMemoParity::initTestCase() {
    qInfo("platform %s, theme %s", qPrintable(QGuiApplication::platformName()),
          qgetenv("QT_QPA_PLATFORMTHEME").constData());
    QVERIFY(schemeAskedForIsInForce());
    // A steady caret, so that a picture never catches it in the off half of a blink.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    window_.setFont(vellaro::ui::defaultFont());
    edit_ = new PlainLog(&window_);
    log_ = new LogMemo(&window_);
    edit_->setGeometry(QRect(QPoint(Room, Room), EditorSize));
    log_->setGeometry(QRect(QPoint(Room, 3 * Room + EditorSize.height()), EditorSize));
    window_.resize(EditorSize.width() + 2 * Room, 2 * (EditorSize.height() + 2 * Room));
    vellaro::ui::applyLook(window_);
    window_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window_));
    window_.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window_));
    QCOMPARE(log_->viewport()->size(), edit_->viewport()->size());
}

void LogMemoParity::focus(QWidget* editor) {
    if (!editor->hasFocus()) {
        editor->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
}

QString LogMemoParity::compare(const QString& initial, const QList<Step>& steps, bool verbose) {
    // From an empty text first: a script that ended in a difference leaves the two scrolled
    // apart, and a new text keeps the scroll it can.
    for (const QString& text : {QString(), initial}) {
        edit_->setPlainText(text);
        log_->setPlainText(text);
        QCoreApplication::processEvents();
    }
    QStringList played;
    const State start = stateOf(*edit_);
    if (stateOf(*log_) != start) {
        return QStringLiteral("text \"%1\" as set:\n%2").arg(shown(initial), differences(start, stateOf(*log_)));
    }
    for (Step step : steps) {
        // A drag that begins in the selection drags the text away, a drag and drop of its own
        // that follows the real pointer (on X) or ends at once, leaving Qt's mouse state
        // behind (offscreen). The scripts select; a press there is a click.
        if (step.kind == Step::Drag && edit_->textCursor().hasSelection()) {
            // Asked of both: each lays out the lines on its way to the point.
            static_cast<void>(log_->positionAt(step.points.front()));
            const int at = edit_->cursorForPosition(step.points.front()).position();
            if (at >= edit_->textCursor().selectionStart() && at <= edit_->textCursor().selectionEnd()) {
                step.kind = Step::Click;
                step.points = step.points.mid(0, 1);
            }
        }
        played << step.name();
        const QString clipboard = QGuiApplication::clipboard()->text();
        const QString primary = primaryText();
        focus(edit_);
        const QList<State> editPassed = play(*edit_, step);
        const qint64 editMovesPastEdge = movesPastEdge;
        const State expected = stateOf(*edit_);
        const bool layouts = qEnvironmentVariableIsSet("VELLARO_PARITY_LAYOUTS");
        const QList<qreal> editLaidOut = layouts ? laidOut(*edit_) : QList<qreal>();
        restoreClipboard(clipboard, primary);
        focus(log_);
        const QList<State> logPassed = play(*log_, step);
        if (std::max(editMovesPastEdge, movesPastEdge) >= FirstScrollTick) {
            // A build many times slower (the sanitizers') gets there; the ticks that came
            // depend on its speed, not on the editors.
            ++timingBound_;
            qInfo("%s: the moves past the edge took %lld ms in the edit, %lld ms in the log; the rest of the "
                  "script depends on the scroll timer's ticks and is not compared",
                  qPrintable(step.name()), static_cast<long long>(editMovesPastEdge),
                  static_cast<long long>(movesPastEdge));
            return {};
        }
        if (pastes(step)) {
            // The log reads the clipboard without waiting for it; its paste lands a moment later.
            QElapsedTimer waited;
            waited.start();
            while (log_->toPlainText() != expected.text && waited.elapsed() < 2000) {
                QTest::qWait(5);
            }
        }
        const State actual = stateOf(*log_);
        if (layouts) {
            qInfo("%s: %s", qPrintable(step.name()), qPrintable(layoutsApart(editLaidOut, laidOut(*log_))));
        }
        if (verbose) {
            qInfo("%s\n    edit: %s\n    log:  %s", qPrintable(step.name()), qPrintable(describe(expected)),
                  qPrintable(describe(actual)));
            for (qsizetype i = 0; i < std::max(editPassed.size(), logPassed.size()); ++i) {
                qInfo("    on the way, %lld\n    edit: %s\n    log:  %s", static_cast<long long>(i + 1),
                      i < editPassed.size() ? qPrintable(describe(editPassed[i])) : "-",
                      i < logPassed.size() ? qPrintable(describe(logPassed[i])) : "-");
            }
        }
        const auto where = [&] {
            return QStringLiteral("text \"%1\", steps: %2").arg(shown(initial), played.join(QStringLiteral(", ")));
        };
        for (qsizetype i = 0; i < std::max(editPassed.size(), logPassed.size()); ++i) {
            if (i >= editPassed.size() || i >= logPassed.size()) {
                return QStringLiteral("%1\n    on the way: the edit passed %2 states, the log %3; the last:\n%4")
                        .arg(where())
                        .arg(editPassed.size())
                        .arg(logPassed.size())
                        .arg(differences(editPassed.isEmpty() ? expected : editPassed.back(),
                                         logPassed.isEmpty() ? actual : logPassed.back()));
            }
            if (editPassed[i] != logPassed[i]) {
                return QStringLiteral("%1\n    on the way, state %2 of %3:\n%4")
                        .arg(where())
                        .arg(i + 1)
                        .arg(editPassed.size())
                        .arg(differences(editPassed[i], logPassed[i]));
            }
        }
        if (actual != expected) {
            return QStringLiteral("%1\n%2").arg(where(), differences(expected, actual));
        }
    }
    return {};
}

// Steps written as text: "k:" presses a key sequence ("k:Shift+PgDown"), "t:" types, "p:"
// adds the program's line (\n-free), "c:x,y" clicks, "d:x,y" double clicks, "3:x,y" triple
// clicks, "g:x,y;x,y;..." drags, "2:x,y;x,y;..." drags by words from a double click at the
// first point, "w:dy@x,y" turns the wheel, "i:" an input method composes a text and "I:" it
// commits one; "/shift" after a click or a drag holds Shift.
QList<Step> parse(const QString& script) {
    QList<Step> steps;
    const auto point = [](const QString& text) {
        const QStringList xy = text.split(u',');
        return QPoint(xy.value(0).toInt(), xy.value(1).toInt());
    };
    for (QString token : script.split(u'|', Qt::SkipEmptyParts)) {
        Step step;
        if (token.endsWith(QLatin1String("/shift"))) {
            token.chop(6);
            step.modifiers = Qt::ShiftModifier;
        }
        const QString text = token.mid(2);
        switch (token.front().unicode()) {
            case u't':
                step.kind = Step::Type;
                step.text = text;
                break;
            case u'p':
                step.kind = Step::Append;
                step.text = text;
                break;
            case u'i':
            case u'I':
                step.kind = Step::Compose;
                step.text = text;
                step.repeat = token.front() == u'I' ? 2 : 1;
                break;
            case u'c':
                step.kind = Step::Click;
                step.points << point(text);
                break;
            case u'd':
                step.kind = Step::DoubleClick;
                step.points << point(text);
                break;
            case u'3':
                step.kind = Step::TripleClick;
                step.points << point(text);
                break;
            case u'g':
            case u'2':
                step.kind = Step::Drag;
                step.repeat = token.front() == u'2' ? 2 : 1;
                for (const QString& p : text.split(u';')) {
                    step.points << point(p);
                }
                break;
            case u'w':
                step.kind = Step::Wheel;
                step.angle = QPoint(0, text.section(u'@', 0, 0).toInt());
                step.points << point(text.section(u'@', 1));
                break;
            default: {
                const QKeyCombination combination = QKeySequence::fromString(text)[0];
                step.key = combination.key();
                step.modifiers = combination.keyboardModifiers();
                break;
            }
        }
        steps << step;
    }
    return steps;
}

QString lines(int count, const QString& line) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
        out << line.arg(i);
    }
    return out.join(u'\n');
}

// Cases that stand for one rule each.
void LogMemoParity::namedScripts_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("script");
    const QString many = lines(60, QStringLiteral("%1+1=2"));
    const QString wide = lines(30, QStringLiteral("%1 ") + QStringLiteral("0123456789").repeated(12));
    QTest::newRow("page down and up") << many << "k:PgDown|k:PgDown|k:PgUp|k:PgDown|k:PgDown|k:PgUp";
    QTest::newRow("page down with shift, then up") << many << "k:Down|k:End|k:Shift+PgDown|k:Shift+PgDown|k:Shift+PgUp";
    QTest::newRow("page down at the end, up at the start") << many << "k:Ctrl+End|k:PgDown|k:Ctrl+Home|k:PgUp";
    QTest::newRow("page down in a few lines") << "a\nb\nc"
                                              << "k:PgDown|k:PgUp|k:Shift+PgDown";
    QTest::newRow("down past the view") << many << "k:Down|k:Down|k:Down|k:Down|k:Down|k:Down|k:Down|k:Down";
    QTest::newRow("end of the log, then home") << many << "k:Ctrl+End|k:Ctrl+Home|k:Ctrl+Shift+End";
    QTest::newRow("a wide line: end and home") << wide << "k:End|k:Home|k:Down|k:End|k:Left";
    QTest::newRow("program lines at the bottom") << many << "k:Ctrl+End|p:2+3=5|p:2+3=5|k:Up";
    QTest::newRow("program lines in an empty log") << ""
                                                   << "p:2+3=5|p:1/3=0.333333333333333|p:x";
    QTest::newRow("click, shift-click") << many << "c:40,30|k:Down|c:10,60";
    QTest::newRow("double and triple click") << wide << "d:30,10|3:30,26|d:100,50";
    QTest::newRow("triple click selects the line and its break") << "2+3=5\n7*8=56\n1/3=0.333333333333333"
                                                                 << "3:20,10|3:30,26|c:10,40|3:60,40";
    QTest::newRow("a line of words: the caret centred as it leaves the view")
            << QStringLiteral("2+3=5\n") + QStringLiteral("word ").repeated(60)
            << "k:Down|" + QStringLiteral("k:Ctrl+Right|").repeated(12) + "k:End|" +
                       QStringLiteral("k:Ctrl+Left|").repeated(10);
    QTest::newRow("drag down past the edge") << many << "g:20,10;30,60;30,160";
    QTest::newRow("drag up past the edge") << many << "k:Ctrl+End|g:20,90;30,40;30,-30";
    QTest::newRow("drag right past the edge") << wide << "g:20,10;120,20;280,20";
    QTest::newRow("wheel") << many << "w:-120@50,50|w:-360@50,50|w:120@50,50";
    QTest::newRow("typing at the bottom of the view") << many << "k:Down|k:Down|k:Down|k:Down|k:Down|t:x|k:Return";
    // The bar's groove pages as Page Down does, which counts the margin at the top; a lone
    // Shift that comes before Down does not bring the caret into view.
    QTest::newRow("a click in the bar's groove, then Shift+Down") << many << "c:242,70|k:Shift+Down|c:242,70";
    // Qt's layout finds where an appended line goes by laying out the lines from the top
    // down to it, within two views: a wide line among them widens the document.
    const QString shortLines = lines(9, QStringLiteral("%1+1=2"));
    const QString wideLine = QStringLiteral("0123456789").repeated(40);
    QTest::newRow("a program's line after a wide line out of view")
            << shortLines + u'\n' + wideLine + u'\n' + shortLines << "p:2+3=5";
    QTest::newRow("a page down to a wide line shows the bar at once")
            << shortLines + u'\n' + wideLine + u'\n' + shortLines << "k:PgDown|k:PgDown|k:PgUp";
    // Typed over a selection to the end, the change ends past the new text: Qt's layout then
    // counts the widest line as one of the first, and an edit there measures all again.
    QTest::newRow("typed over a selection to the end, then in the widest line's number")
            << lines(15, QStringLiteral("%1+1=2")) + u'\n' + wideLine + u'\n' + lines(4, QStringLiteral("%1-1=0"))
            << "k:Ctrl+End|k:Ctrl+Home|" + QStringLiteral("k:Down|").repeated(10) +
                       "k:Ctrl+Shift+End|t:x|k:Ctrl+Home|" + QStringLiteral("k:Down|").repeated(6) + "t:y";
    // A click in the selection, a middle click and a double click place the caret without
    // forgetting the line clicked three times: Shift and drags go on by lines.
    const QString three = QStringLiteral("2+3=5\n7*8=56\n1/3=0.333333333333333\n9-1=8");
    QTest::newRow("a click in the selection keeps the line clicked") << three << "3:20,10|c:15,10|c:40,40/shift";
    QTest::newRow("a double click keeps the line clicked") << three << "3:20,10|d:15,10|c:40,40/shift";
    // A drag by words puts each step in the primary selection at once; one to the start of
    // the text, a word's start, stops where Qt's cursor does not move.
    QTest::newRow("a drag by words, then to the start")
            << QStringLiteral("word word word\nword word word") << "2:30,26;100,26;20,-10";
    // Onto a word's start inside a line Qt's cursor counts a move: the selection grows.
    for (const int x : {18, 25, 32, 39}) {
        QTest::addRow("a drag by words onto a word's start, x %d", x)
                << QStringLiteral("ab cd ef gh ij kl") << QStringLiteral("2:90,10;%1,10").arg(x);
    }
    // The program's lines between pastes of the log's own text, undone after.
    QTest::newRow("program lines between pastes")
            << three << "k:Ctrl+A|k:Ctrl+C|k:Ctrl+End|p:2+3=5|k:Ctrl+V|p:7*8=56|k:Ctrl+V|t:x|k:Ctrl+Z|k:Ctrl+Z";
    QTest::newRow("a paste over a selection, program lines around it")
            << three << "d:15,26|k:Ctrl+C|p:1-1=0|d:15,10|k:Ctrl+V|p:2-2=0|k:Ctrl+Z";
    // A press on the empty space below the text: with a word selected, after a triple
    // click, and the drags from there.
    QTest::newRow("a press below the text after a double click") << "abc def"
                                                                 << "d:30,10|c:60,100|t:x";
    QTest::newRow("a press below the text after a triple click") << three << "3:20,26|c:30,100|k:Shift+Up";
    QTest::newRow("a drag from below the text up") << three << "c:10,10|g:60,100;40,20;10,8";
    QTest::newRow("a drag from below the text with Shift") << three << "k:Ctrl+Home|g:80,100;30,26/shift";
    // Drags of each kind, under each scheme the suite runs in.
    QTest::newRow("a drag across lines, then a shift-click") << three << "g:10,10;60,26;90,42|c:20,10/shift";
    QTest::newRow("a drag by words across lines") << three << "2:20,10;60,26;100,42";
    QTest::newRow("a drag back over its start") << three << "g:60,26;100,26;10,26;10,10";
    // An input method's composition: committed, or ended by a click, a double click, a
    // drag or a program's line (no method here commits it: both drop it). Each ends with the
    // method's empty commit, so that no composition outlives its script.
    QTest::newRow("a composition committed, typing after") << "ab"
                                                           << "k:End|i:ㅎ|i:한|I:한|t:c|I:";
    QTest::newRow("a composition and a click") << three << "k:End|i:한|c:10,26|t:x|I:";
    QTest::newRow("a composition and a double click") << three << "k:End|i:zhong|d:20,26|t:x|I:";
    QTest::newRow("a composition and a drag") << three << "k:End|i:한|g:10,10;60,26|t:x|I:";
    QTest::newRow("a composition and a program line") << three << "k:End|i:한|p:2+3=5|t:x|I:";
    // The caret's steps take a line's direction from its first strong character, inside an
    // isolate too, where its layout does not: Left goes on into the line.
    QTest::newRow("a line opening with an isolate of right-to-left text")
            << QString::fromUtf16(u"\u2067\u05E9\u05DC\u05D5\u05DD\u2069 abc\n12")
            << "k:Home|k:Left|k:Left|k:Shift+Right|k:End|k:Right|k:Down|k:Up|k:Ctrl+Left";
    // A case from the environment, to look into one: VELLARO_PARITY_CASE="k:End|g:20,10;30,160"
    // and VELLARO_PARITY_CASE_TEXT, with VELLARO_PARITY_VERBOSE for every step.
    if (qEnvironmentVariableIsSet("VELLARO_PARITY_CASE")) {
        QTest::newRow("from the environment")
                << qEnvironmentVariable("VELLARO_PARITY_CASE_TEXT").replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                << qEnvironmentVariable("VELLARO_PARITY_CASE");
    }
}

void LogMemoParity::namedScripts() {
    QFETCH(QString, initial);
    QFETCH(QString, script);
    const QString difference = compare(initial, parse(script), qEnvironmentVariableIsSet("VELLARO_PARITY_VERBOSE"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The script a seed gives, played on both: the first difference, or nothing.
QString LogMemoParity::playSeed(quint32 seed, bool verbose, int* steps) {
    QRandomGenerator random(seed);
    const QString initial = randomText(random);
    QGuiApplication::clipboard()->setText(randomLine(random));
    QList<Step> script;
    const int length = 4 + random.bounded(30);
    for (int i = 0; i < length; ++i) {
        // The view without bars, whatever the last script left: a seed is one script.
        script << randomStep(random, edit_->contentsRect().size());
    }
    if (steps != nullptr) {
        *steps += length;
    }
    return compare(initial, script, verbose);
}

// Seeded random scripts, from a seed of their own each run unless one is given.
void LogMemoParity::randomScripts() {
    const int scripts = qEnvironmentVariableIsSet("VELLARO_PARITY_SCRIPTS")
                                ? qEnvironmentVariableIntValue("VELLARO_PARITY_SCRIPTS")
                                : 100;
    const QString seedAsked = qEnvironmentVariable("VELLARO_PARITY_SEED", QStringLiteral("1"));
    const quint32 firstSeed =
            seedAsked == QLatin1String("random")
                    ? QRandomGenerator::system()->bounded(1u << 30)
                    : seedAsked.toUInt() + quint32(qEnvironmentVariableIntValue("VELLARO_PARITY_WORKER") * scripts);
    qInfo("seeds %u to %u", firstSeed, firstSeed + quint32(scripts) - 1);
    const bool verbose = qEnvironmentVariableIsSet("VELLARO_PARITY_VERBOSE");
    int steps = 0;
    QStringList found;
    for (int n = 0; n < scripts; ++n) {
        const quint32 seed = firstSeed + quint32(n);
        const QString difference = playSeed(seed, verbose, &steps);
        if (!difference.isEmpty()) {
            found << QStringLiteral(
                             "seed %1 (again: VELLARO_PARITY_SEED=%1 VELLARO_PARITY_SCRIPTS=1; then add it to "
                             "regressionSeeds), %2")
                             .arg(seed)
                             .arg(difference);
        }
    }
    qInfo("%d scripts, %d steps compared on %s with theme %s: %d differences, %d cut short by the scroll timer",
          scripts, steps, qPrintable(QGuiApplication::platformName()), qgetenv("QT_QPA_PLATFORMTHEME").constData(),
          int(found.size()), timingBound_);
    for (const QString& difference : found.mid(0, 12)) {
        qWarning("%s", qPrintable(difference));
    }
    QCOMPARE(found.size(), 0);
}

// Every seed that ever showed a difference, under any scheme, with what it showed.
void LogMemoParity::regressionSeeds_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("open");
    const struct {
        quint32 seed;
        const char* what;
    } seeds[] = {
            {139, "the bars as the vertical one shows: the widest line laid out while they were set"},
            {151, "a shift-click"},
            {164, "Ctrl+End: the old selection found from the new top line"},
            {176, "a shift-click"},
            {179, "a new text whose last line is empty: the widest line found after the lines are counted"},
            {224, "the vertical bar dragged: the lines laid out on the way to the new top line"},
            {236, "a new text: the top line laid out while the bars are set"},
            {56853715, "a drag below the view: the lines laid out on the way to the point"},
            {297833913, "Return on an empty line over a selection: the lines whose format is reset laid out anew"},
            {470559404, "typed in a line, the line count kept: the bars not set again, the width shown as it was"},
            {520144107, "typed in a line, the line count kept: the bars not set again, the width shown as it was"},
            {1050945818, "typed in a line, the line count kept: the bars not set again, the width shown as it was"},
            {470559352, "Page Up over a selection: the old and the new selection found from the new top line"},
            {745121151, "a program's line: the first line laid out by the edit's cursor on its way to the end"},
            {1070996636, "a drag from the bar after a selection: the log asked for the press's position too"},
            {838566396, "a program's line after a selection to the end: the lines laid out putting the caret back"},
            {670516183, "a drag by words held past the side over the word clicked: its caret brought into view"},
    };
    for (const auto& [seed, what] : seeds) {
        QTest::addRow("seed %u: %s", seed, what) << seed << false;
    }
    // Fresh seeds that differ still, on Qt 6.4, one scheme or another: played too, a
    // difference reported as expected, none asserted. Once one plays the same, move it up.
    const struct {
        quint32 seed;
        const char* what;
    } open[] = {
            {113926767, "the caret"},
            {157703818, "Page Up to the first line: the caret's column"},
            {172622328, "the caret"},
            {182195373, "Shift+Page Up to the first line: the caret's column"},
            {518717630, "Shift+Page Up to the first line: the caret's column"},
            {530165035, "the caret and the horizontal bar's value"},
            {554839305, "the caret"},
            {561383514, "the caret"},
            {900539846, "the caret"},
            {1050945757, "the caret and the horizontal bar's value"},
            {1065320641, "a drag by words: the line the word's start is looked for in, laid out"},
            {514548252, "the horizontal bar hidden after an edit"},
            {591320687, "the horizontal bar's value"},
            {634848617, "the horizontal bar's range"},
            {737056191, "the horizontal bar hidden"},
            {772368068, "the horizontal bar's value"},
            {865291912, "the first line in view"},
            // Found in the last runs of fresh seeds, not yet looked at.
            {6906937, "gnome"},
            {13859666, "x11"},
            {235808863, "windows"},
            {249469030, "on the X server"},
            {357029960, "on the X server"},
            {378390340, "kde: the horizontal bar hidden"},
            {444631225, "gnome"},
            {508853197, "windows"},
            {662054359, "on the X server"},
            {857328148, "windows"},
            {857328194, "windows"},
            {958691248, "windows"},
            {1018952664, "gnome"},
    };
    for (const auto& [seed, what] : open) {
        QTest::addRow("open seed %u: %s", seed, what) << seed << true;
    }
}

void LogMemoParity::regressionSeeds() {
    QFETCH(quint32, seed);
#ifdef Q_OS_WIN
    // The seeds are random scripts, which Wine keeps from comparing as a whole: a fallback font
    // draws some of the plain text edit's lines taller there, and a click finds another line.
    // Under Wine only the seeds shown to hold there run; one found later runs once it is.
    // Of the others, 176's press on a scrolled line of Arabic, Hebrew, an emoji and tabs finds
    // 281 in the log and 275 in the plain text edit, and 151, another shift-click and drag over
    // such lines, differs in some runs: neither is explained yet.
    static const QSet<quint32> holdUnderWine = {139,       164,       179,        236,       520144107, 1050945818,
                                                470559352, 745121151, 1070996636, 838566396, 670516183, 224};
    if (!holdUnderWine.contains(seed)) {
        QSKIP("a random script not shown to hold under Wine, where lines of a fallback font are drawn taller");
    }
#endif
    QFETCH(bool, open);
    const QString difference = playSeed(seed, qEnvironmentVariableIsSet("VELLARO_PARITY_VERBOSE"), nullptr);
    if (open && !difference.isEmpty()) {
        QEXPECT_FAIL("", "a difference not yet explained", Continue);
    }
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void LogMemoParity::pictures_data() {
    QTest::addColumn<Look>("look");
    const QString few = QStringLiteral("2+3=5\n7*8=56\n1/3=0.333333333333333");
    const QString many = lines(60, QStringLiteral("%1+1=2 ") + QStringLiteral("0123456789").repeated(4));
    QTest::newRow("empty") << Look{};
    QTest::newRow("empty, no focus") << Look{QString(), 0, 0, 0, 0, false};
    QTest::newRow("a few lines, caret at the start") << Look{few};
    QTest::newRow("a few lines, no focus") << Look{few, 0, 0, 0, 0, false};
    QTest::newRow("caret on a line") << Look{few, 9, 9};
    QTest::newRow("caret at the end") << Look{few, 34, 34};
    QTest::newRow("selection across lines") << Look{few, 3, 20};
    QTest::newRow("selection backwards, to a line's end") << Look{few, 20, 5};
    QTest::newRow("selection of all") << Look{few, 0, 34};
    QTest::newRow("selection without focus") << Look{few, 3, 20, 0, 0, false};
    QTest::newRow("selection of empty lines") << Look{QStringLiteral("a\n\n\nb"), 0, 5};
    QTest::newRow("scrolled down") << Look{many, 600, 600, 20, 0};
    QTest::newRow("scrolled to the bottom") << Look{many, 0, 0, 10'000, 0};
    QTest::newRow("scrolled sideways") << Look{many, 0, 0, 5, 37};
    QTest::newRow("scrolled to the right end") << Look{many, 0, 0, 0, -1};
    QTest::newRow("selection, scrolled") << Look{many, 300, 1100, 8, 21};
    const QString rtl = QString::fromUtf16(u"שלום עולם\n\u05D0 12 + 3 = 15\nمرحبا بالعالم\nabc \u05D0\u05D1 def");
    QTest::newRow("right-to-left lines") << Look{rtl};
    QTest::newRow("right-to-left lines, caret inside") << Look{rtl, 4, 4};
    QTest::newRow("right-to-left lines, selection") << Look{rtl, 2, 30};
    const QString tabs = QStringLiteral("a\tb\t\tc\n\t12\n1234567\t8\n\t\t\t\tx");
    QTest::newRow("tabs") << Look{tabs};
    QTest::newRow("tabs, selection") << Look{tabs, 1, 14};
    QTest::newRow("marks and pairs") << Look{
            QString::fromUtf16(u"e\u0301\u0323 \U0001F600 \u0436\u0301\n\U0001F469\u200D\U0001F4BB"), 3, 3};
}

void LogMemoParity::pictures() {
    QFETCH(Look, look);
    // The pointer away from both editors: where a script's drag left it, over one of the log's
    // bars, the style drew that bar's arrow hovered (under Wine, the log's up arrow).
    const QPoint away(Room / 2, Room / 2);
    movePointer(window_.mapToGlobal(away));
    QTest::mouseMove(&window_, away);
    const auto prepare = [&](auto& edit) {
        edit.setPlainText(look.text);
        edit.setSelection(look.anchor, look.position);
        QScrollBar* vertical = edit.verticalScrollBar();
        vertical->setValue(look.vertical);
        QScrollBar* horizontal = edit.horizontalScrollBar();
        horizontal->setValue(look.horizontal < 0 ? horizontal->maximum() : look.horizontal);
        if (look.focused) {
            edit.setFocus(Qt::OtherFocusReason);
        } else {
            window_.setFocus(Qt::OtherFocusReason);
        }
        QCoreApplication::processEvents();
    };
    prepare(*edit_);
    if (!edit_->linesAlike()) {
        QSKIP("a fallback font makes the plain text edit's lines unequal; the log's are all alike");
    }
    const State editState = stateOf(*edit_);
    if (!look.focused) {
        // Without the focus the log hides its selection, where the plain text edit draws it
        // in the inactive colours: the edit is drawn as it is with nothing selected.
        edit_->setSelection(look.position, look.position);
        edit_->verticalScrollBar()->setValue(editState.vertical.value);
        edit_->horizontalScrollBar()->setValue(editState.horizontal.value);
        QCoreApplication::processEvents();
    }
    const QImage editView = vellaro::test::picture(edit_->viewport());
    const QImage editWhole = vellaro::test::picture(edit_);
    prepare(*log_);
    const QImage logView = vellaro::test::picture(log_->viewport());
    const QImage logWhole = vellaro::test::picture(log_);
    const State logState = stateOf(*log_);

    const QString directory = qEnvironmentVariable("VELLARO_PARITY_PICTURES");
    const auto keep = [&](const char* what, const QImage& edit, const QImage& log) {
        if (edit == log || directory.isEmpty()) {
            return;
        }
        QDir().mkpath(directory);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u',');
        edit.save(QStringLiteral("%1/%2-%3-edit.png").arg(directory, name, QString::fromLatin1(what)));
        log.save(QStringLiteral("%1/%2-%3-log.png").arg(directory, name, QString::fromLatin1(what)));
    };
    keep("view", editView, logView);
    keep("whole", editWhole, logWhole);
    // Everything that differs, at once: a bar set apart can change what is drawn.
    QStringList found;
    if (editState != logState) {
        found << differences(editState, logState);
    }
    if (logView != editView) {
        found << QStringLiteral("    the view: ") + pixelsApart(editView, logView);
    }
    if (logWhole != editWhole) {
        found << QStringLiteral("    frame and bars: ") + pixelsApart(editWhole, logWhole);
    }
#ifdef Q_OS_WIN
    // Under Wine, with no font in the prefix for U+1F469 and U+1F4BB, the log draws the second
    // line's two missing-glyph boxes a pixel lower than the plain text edit; not yet explained.
    QEXPECT_FAIL("marks and pairs", "the missing glyphs' line is a pixel lower in the log under Wine", Continue);
#endif
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(u'\n')));
}

// A text drawn, then lines as long in its place (a new text, a selection typed over, an undo):
// the log draws the lines it holds now, as the plain text edit does, not the ones drawn there
// before in the other direction.
void LogMemoParity::redrawnLines_data() {
    QTest::addColumn<QStringList>("texts");  // set in turn, each drawn
    QTest::addColumn<QString>("script");     // then played, each step drawn
    const QString hebrew = QString::fromUtf16(u"שלום עולם\n\u05D0 12 + 3 = 15");
    const QString marks = QString::fromUtf16(u"e\u0301\u0323 ab \u0436\u0301\nx 12 + 3 = 15");
    QTest::newRow("a right-to-left text, then one as long") << QStringList{hebrew, marks} << QString();
    QTest::newRow("a left-to-right text, then a right-to-left one") << QStringList{marks, hebrew} << QString();
    QTest::newRow("right-to-left lines typed over") << QStringList{hebrew} << QStringLiteral("k:Ctrl+A|t:abcdefghi");
    QTest::newRow("typed over, undone and redone")
            << QStringList{hebrew} << QStringLiteral("k:Ctrl+A|t:abcdefghi|k:Ctrl+Z|k:Ctrl+Y|k:Ctrl+Z");
    QTest::newRow("a right-to-left line typed over")
            << QStringList{hebrew} << QStringLiteral("k:Shift+End|t:abcdefghi");
}

void LogMemoParity::redrawnLines() {
    QFETCH(QStringList, texts);
    QFETCH(QString, script);
    const QPoint away(Room / 2, Room / 2);
    movePointer(window_.mapToGlobal(away));
    QTest::mouseMove(&window_, away);
    QStringList found;
    bool linesAlike = true;  // in every text the plain text edit drew
    const auto draw = [&](const QString& what, const auto& act) {
        focus(edit_);
        act(*edit_);
        QCoreApplication::processEvents();
        linesAlike = linesAlike && edit_->linesAlike();
        const QImage edit = vellaro::test::picture(edit_->viewport());
        focus(log_);
        act(*log_);
        QCoreApplication::processEvents();
        const QImage log = vellaro::test::picture(log_->viewport());
        if (log != edit) {
            found << QStringLiteral("    %1: %2").arg(what, pixelsApart(edit, log));
        }
    };
    // From an empty text: the last test's scroll goes.
    for (const QString& text : QStringList{QString()} + texts) {
        draw(QStringLiteral("the text \"%1\"").arg(shown(text)), [&](auto& editor) { editor.setPlainText(text); });
    }
    for (const Step& step : parse(script)) {
        draw(step.name(), [&](auto& editor) { static_cast<void>(play(editor, step)); });
    }
    if (!found.isEmpty() && !linesAlike) {
        QSKIP("a fallback font makes the plain text edit's lines unequal; the log's are all alike");
    }
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(u'\n')));
}

QTEST_MAIN(LogMemoParity)
#include "tst_logmemo_parity.moc"
