// What a screen reader hears from the log, against Qt's plain text edit: the same seeded
// scripts of typing, the standard keys, pastes, the program's lines and a screen reader's
// own selections, played on a QPlainTextEdit (no wrapping, the log's font and size) and on
// the log; the accessibility events each sends after every step and the answers of the
// text interface compared. Where the log is better on purpose, the comparison says so and
// counts it:
// - the plain text edit tells of removed text as so many blanks and of a line break as
//   U+2029; the log tells the very text that went and \n, as its text interface reads it
//   (what it tells is checked against the text before the step);
// - it tells of a caret that did not move (after Delete, a second time after an undo);
// - it tells of a selection that a Shift move or select all left as it was.
// Character extents, offsets at points and scrolling to a substring, which the plain text
// edit's interface leaves out (no offset at any point, no scrolling), have tests of their own.
//
//   VELLARO_A11Y_SCRIPTS  scripts to play (default 1000)
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <private/qguiapplication_p.h>
#include <private/qtextdocument_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <random>

#include "LogMemo.h"
#include "seed_rows.h"
#include "wait_until.h"

using vellaro::ui::LogMemo;

namespace {

// --- the plain text edit with the log's add(): the program's lines past its undo history

using RecordingSwitch = bool QTextDocumentPrivate::*;
RecordingSwitch recordingSwitch();
template <RecordingSwitch Switch>
struct RecordingSwitchOf {
    friend RecordingSwitch recordingSwitch() { return Switch; }
};
template struct RecordingSwitchOf<&QTextDocumentPrivate::undoEnabled>;

class PlainLog : public QPlainTextEdit {
public:
    PlainLog() {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setTabChangesFocus(true);  // as the log in the window
    }

    // As the log adds a line: after the last, on a line of its own unless nothing was ever
    // written; the caret and the selection stay where they are; no undo takes it away.
    void add(const QString& line) {
        const int anchor = textCursor().anchor();
        const int position = textCursor().position();
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        const bool newLine = !document()->isEmpty() || document()->isUndoAvailable() || document()->isRedoAvailable();
        end.beginEditBlock();
        {
            QTextDocumentPrivate* d = QTextDocumentPrivate::get(document());
            const bool recording = d->*recordingSwitch();
            d->*recordingSwitch() = false;
            if (newLine) {
                end.insertBlock();
            }
            end.insertText(line);
            d->*recordingSwitch() = recording;
        }
        end.endEditBlock();
        if (textCursor().anchor() != anchor || textCursor().position() != position) {
            QTextCursor restored = textCursor();
            restored.setPosition(anchor);
            restored.setPosition(position, QTextCursor::KeepAnchor);
            setTextCursor(restored);
        }
    }
};

// --- the events

QObject* plainSource = nullptr;
QObject* logSource = nullptr;
QList<QAccessibleEvent*> plainEvents;
QList<QAccessibleEvent*> logEvents;

QAccessibleEvent* copyOf(QAccessibleEvent* event) {
    switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
            return new QAccessibleTextInsertEvent(event->object(), e->changePosition(), e->textInserted());
        }
        case QAccessible::TextRemoved: {
            auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
            return new QAccessibleTextRemoveEvent(event->object(), e->changePosition(), e->textRemoved());
        }
        case QAccessible::TextUpdated: {
            auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
            return new QAccessibleTextUpdateEvent(event->object(), e->changePosition(), e->textRemoved(),
                                                  e->textInserted());
        }
        case QAccessible::TextCaretMoved:
            return new QAccessibleTextCursorEvent(event->object(),
                                                  static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
        case QAccessible::TextSelectionChanged: {
            auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
            auto* copy = new QAccessibleTextSelectionEvent(event->object(), e->selectionStart(), e->selectionEnd());
            copy->setCursorPosition(e->cursorPosition());
            return copy;
        }
        default:
            return nullptr;
    }
}

void record(QAccessibleEvent* event) {
    QList<QAccessibleEvent*>* list = event->object() == plainSource ? &plainEvents
                                     : event->object() == logSource ? &logEvents
                                                                    : nullptr;
    if (list != nullptr) {
        if (QAccessibleEvent* copy = copyOf(event)) {
            list->append(copy);
        }
    }
}

void clearEvents() {
    qDeleteAll(plainEvents);
    qDeleteAll(logEvents);
    plainEvents.clear();
    logEvents.clear();
}

QString shown(QString text) {
    QString out;
    for (const QChar c : text) {
        out += c.unicode() < 0x20 || c.unicode() >= 0x7f
                       ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                       : QString(c);
    }
    return out;
}

// What was said, with the removed texts by their length alone.
QString describe(const QAccessibleEvent* event) {
    switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* e = static_cast<const QAccessibleTextInsertEvent*>(event);
            return QStringLiteral("insert %1 '%2'").arg(e->changePosition()).arg(shown(e->textInserted()));
        }
        case QAccessible::TextRemoved: {
            auto* e = static_cast<const QAccessibleTextRemoveEvent*>(event);
            return QStringLiteral("remove %1 %2").arg(e->changePosition()).arg(e->textRemoved().size());
        }
        case QAccessible::TextUpdated: {
            auto* e = static_cast<const QAccessibleTextUpdateEvent*>(event);
            return QStringLiteral("update %1 %2 '%3'")
                    .arg(e->changePosition())
                    .arg(e->textRemoved().size())
                    .arg(shown(e->textInserted()));
        }
        case QAccessible::TextCaretMoved:
            return QStringLiteral("caret %1")
                    .arg(static_cast<const QAccessibleTextCursorEvent*>(event)->cursorPosition());
        case QAccessible::TextSelectionChanged: {
            auto* e = static_cast<const QAccessibleTextSelectionEvent*>(event);
            return QStringLiteral("selection %1-%2 caret %3")
                    .arg(e->selectionStart())
                    .arg(e->selectionEnd())
                    .arg(e->cursorPosition());
        }
        default:
            return QStringLiteral("event %1").arg(int(event->type()));
    }
}

// The removed text an event of the log tells, against the text before the step: empty when
// it is the text that was there.
QString removedTextFault(const QAccessibleEvent* event, const QString& before) {
    QString removed;
    int at = 0;
    if (event->type() == QAccessible::TextRemoved) {
        auto* e = static_cast<const QAccessibleTextRemoveEvent*>(event);
        removed = e->textRemoved();
        at = e->changePosition();
    } else if (event->type() == QAccessible::TextUpdated) {
        auto* e = static_cast<const QAccessibleTextUpdateEvent*>(event);
        removed = e->textRemoved();
        at = e->changePosition();
    } else {
        return {};
    }
    const QString was = before.mid(at, removed.size());
    return was == removed ? QString() : QStringLiteral("removed '%1' where '%2' was").arg(shown(removed), shown(was));
}

struct Allowed {
    int unmovedCarets = 0;
    int carets = 0;
    int unchangedSelections = 0;
    int endsRemoved = 0;
    int untoldCarets = 0;
    int staleSelections = 0;
    int restsOfLines = 0;
    int passingCarets = 0;
    int reordered = 0;
};

// A change of the text: where, how many characters went, what came.
struct Change {
    int at = 0;
    qsizetype removed = 0;
    QString inserted;
};

bool changeOf(const QAccessibleEvent* event, Change& change) {
    switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* e = static_cast<const QAccessibleTextInsertEvent*>(event);
            change = {e->changePosition(), 0, e->textInserted()};
            return true;
        }
        case QAccessible::TextRemoved: {
            auto* e = static_cast<const QAccessibleTextRemoveEvent*>(event);
            change = {e->changePosition(), e->textRemoved().size(), {}};
            return true;
        }
        case QAccessible::TextUpdated: {
            auto* e = static_cast<const QAccessibleTextUpdateEvent*>(event);
            change = {e->changePosition(), e->textRemoved().size(), e->textInserted()};
            return true;
        }
        default:
            return false;
    }
}

// A change told the same way from either widget: the end of the line that a paste broke,
// which the plain text edit tells of as removed and inserted again, left out (of the
// log's changes too, which then tell of a character typed over itself as no change).
QString describe(Change change, const QString& before, int& trimmed) {
    change.inserted.replace(QChar::ParagraphSeparator, u'\n');
    while (change.removed > 0 && !change.inserted.isEmpty() && change.at + change.removed <= before.size() &&
           before[change.at + change.removed - 1] == change.inserted.back()) {
        --change.removed;
        change.inserted.chop(1);
        ++trimmed;
    }
    if (change.removed > 0 && !change.inserted.isEmpty()) {
        return QStringLiteral("update %1 %2 '%3'").arg(change.at).arg(change.removed).arg(shown(change.inserted));
    }
    if (change.removed > 0) {
        return QStringLiteral("remove %1 %2").arg(change.at).arg(change.removed);
    }
    if (!change.inserted.isEmpty()) {
        return QStringLiteral("insert %1 '%2'").arg(change.at).arg(shown(change.inserted));
    }
    return {};
}

// The plain text edit's events as the log tells them: its line breaks as \n, the end of
// its text not counted as a character removed, its carets only where the caret went
// somewhere new and stayed, no news of a selection left as it was.
QStringList plainNews(const QString& before, int caretBefore, std::pair<int, int> selectionBefore,
                      std::pair<int, int> selectionAfter, Allowed& allowed) {
    QStringList out;
    int caret = caretBefore;
    bool moved = false;
    for (QAccessibleEvent* event : plainEvents) {
        Change change;
        if (changeOf(event, change)) {
            // The document's last paragraph separator counted as removed, and put back.
            if (change.at + change.removed > before.size()) {
                change.removed = std::max<qsizetype>(0, before.size() - change.at);
                ++allowed.endsRemoved;
            }
            if (const QString told = describe(change, before, allowed.restsOfLines); !told.isEmpty()) {
                out << told;
            }
            continue;
        }
        if (event->type() == QAccessible::TextCaretMoved) {
            const int at = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
            if (at == caret) {
                ++allowed.unmovedCarets;
                continue;
            }
            caret = at;
            moved = true;
        }
        if (event->type() == QAccessible::TextSelectionChanged) {
            auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
            const std::pair<int, int> now(e->selectionStart(), e->selectionEnd());
            const bool none = now.first == now.second && selectionBefore.first == selectionBefore.second;
            if (now == selectionBefore || none) {
                ++allowed.unchangedSelections;
                continue;
            }
        }
        out << describe(event);
    }
    // The caret or the selection went away and came back (the program's line pushed them
    // along, and they were put back): they did not move.
    if (moved && caret == caretBefore) {
        out.removeIf([](const QString& e) { return e.startsWith(QLatin1String("caret")); });
        ++allowed.carets;
    }
    if (selectionAfter == selectionBefore && !out.filter(QStringLiteral("selection")).isEmpty()) {
        out.removeIf([](const QString& e) { return e.startsWith(QLatin1String("selection")); });
        ++allowed.carets;
    }
    return out;
}

QStringList logNews(const QString& before, int& trimmed) {
    QStringList out;
    for (const QAccessibleEvent* event : logEvents) {
        Change change;
        if (!changeOf(event, change)) {
            out << describe(event);
        } else if (const QString told = describe(change, before, trimmed); !told.isEmpty()) {
            out << told;
        }
    }
    return out;
}

// --- the answers

// Qt's own interface warns of every offset out of range it is asked about.
QtMessageHandler previousHandler = nullptr;
void quietAboutRanges(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.startsWith(QLatin1String("QTextCursor::setPosition: Position"))) {
        previousHandler(type, context, message);
    }
}

// Everything the text interface answers, offset by offset, out of range on both sides too.
QStringList answers(QAccessibleInterface* accessible, std::mt19937& random) {
    previousHandler = qInstallMessageHandler(quietAboutRanges);
    QAccessibleTextInterface* text = accessible->textInterface();
    QStringList out;
    const int count = text->characterCount();
    const QAccessible::State state = accessible->state();
    out << QStringLiteral("role %1 editable %2 multiLine %3 focusable %4 selectableText %5 readOnly %6 name '%7'")
                    .arg(accessible->role())
                    .arg(state.editable)
                    .arg(state.multiLine)
                    .arg(state.focusable)
                    .arg(state.selectableText)
                    .arg(state.readOnly)
                    .arg(accessible->text(QAccessible::Name));
    out << QStringLiteral("count %1 caret %2 text '%3' value '%4'")
                    .arg(count)
                    .arg(text->cursorPosition())
                    .arg(shown(text->text(0, count)), shown(accessible->text(QAccessible::Value)));
    out << QStringLiteral("selections %1").arg(text->selectionCount());
    for (int i = 0; i <= text->selectionCount(); ++i) {
        int start = 0;
        int end = 0;
        text->selection(i, &start, &end);
        out << QStringLiteral("selection %1: %2-%3").arg(i).arg(start).arg(end);
    }
    for (int i = 0; i < 4; ++i) {
        const int from = static_cast<int>(random() % static_cast<unsigned>(count + 3)) - 1;
        const int to = static_cast<int>(random() % static_cast<unsigned>(count + 3)) - 1;
        out << QStringLiteral("text %1-%2 '%3'").arg(from).arg(to).arg(shown(text->text(from, to)));
    }
    for (int offset = -1; offset <= count + 1; ++offset) {
        for (const auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                                    QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
            int start = 0;
            int end = 0;
            const QString at = text->textAtOffset(offset, boundary, &start, &end);
            out << QStringLiteral("at %1 %2 '%3' %4-%5").arg(offset).arg(boundary).arg(shown(at)).arg(start).arg(end);
            const QString before = text->textBeforeOffset(offset, boundary, &start, &end);
            out << QStringLiteral("before %1 %2 '%3' %4-%5")
                            .arg(offset)
                            .arg(boundary)
                            .arg(shown(before))
                            .arg(start)
                            .arg(end);
            const QString after = text->textAfterOffset(offset, boundary, &start, &end);
            out << QStringLiteral("after %1 %2 '%3' %4-%5")
                            .arg(offset)
                            .arg(boundary)
                            .arg(shown(after))
                            .arg(start)
                            .arg(end);
        }
    }
    int start = 0;
    int end = 0;
    out << QStringLiteral("all '%1' %2-%3")
                    .arg(shown(text->textAtOffset(0, QAccessible::NoBoundary, &start, &end)))
                    .arg(start)
                    .arg(end);
    // The format's attributes; Qt 6.4 leaves their extent unset.
    out << QStringLiteral("attributes '%1'").arg(text->attributes(count / 2, &start, &end));
    qInstallMessageHandler(previousHandler);
    return out;
}

// --- the scripts

struct Step {
    enum Kind { Type, Key, Paste, Add, Select, Caret } kind = Key;
    QString text;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    int from = 0;
    int to = 0;

    QString name() const {
        switch (kind) {
            case Type:
                return QStringLiteral("'%1'").arg(shown(text));
            case Key:
                return QKeySequence(QKeyCombination(modifiers, key)).toString();
            case Paste:
                return QStringLiteral("paste '%1'").arg(shown(text));
            case Add:
                return QStringLiteral("add '%1'").arg(shown(text));
            case Select:
                return QStringLiteral("select %1-%2").arg(from).arg(to);
            case Caret:
                return QStringLiteral("caret to %1").arg(from);
        }
        return {};
    }
};

// Texts of words, digits, marks and blanks, a letter with a combining accent, one beyond
// the basic plane, a no-break space and a tab; sentences.
const QStringList pieces = {
        QStringLiteral("ab"),   QStringLiteral("12,5"), QStringLiteral(" "),      QStringLiteral("  "),
        QStringLiteral("."),    QStringLiteral("x. Y"), QStringLiteral("йц"),     QStringLiteral("e\u0301"),
        QStringLiteral("a\tb"), QStringLiteral("-"),    QStringLiteral("\u00a0"), QStringLiteral("\U0001F600"),
        QStringLiteral("? Z"),  QStringLiteral("q!"),   QStringLiteral("(a+b)"),  QStringLiteral("2+3=5"),
};

const QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {Qt::Key_Backspace, {}},
        {Qt::Key_Delete, {}},
        {Qt::Key_Return, {}},
        {Qt::Key_Left, {}},
        {Qt::Key_Right, {}},
        {Qt::Key_Up, {}},
        {Qt::Key_Down, {}},
        {Qt::Key_Home, {}},
        {Qt::Key_End, {}},
        {Qt::Key_Left, Qt::ShiftModifier},
        {Qt::Key_Right, Qt::ShiftModifier},
        {Qt::Key_Up, Qt::ShiftModifier},
        {Qt::Key_Down, Qt::ShiftModifier},
        {Qt::Key_Home, Qt::ShiftModifier},
        {Qt::Key_End, Qt::ShiftModifier},
        {Qt::Key_Left, Qt::ControlModifier},
        {Qt::Key_Right, Qt::ControlModifier},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Home, Qt::ControlModifier},
        {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_A, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier},
};

Step randomStep(std::mt19937& random, int length) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Step step;
    const int roll = pick(100);
    if (roll < 35) {
        step.kind = Step::Type;
        step.text = pieces[pick(static_cast<int>(pieces.size()))];
    } else if (roll < 40) {
        step.kind = Step::Paste;
        step.text = pieces[pick(static_cast<int>(pieces.size()))] + (pick(2) == 0 ? QStringLiteral("\n") : QString()) +
                    pieces[pick(static_cast<int>(pieces.size()))];
    } else if (roll < 46) {
        step.kind = Step::Add;
        step.text = pick(2) == 0 ? QStringLiteral("2+3=5") : QStringLiteral("7*8=56. Done");
    } else if (roll < 50) {
        step.kind = Step::Select;
        step.from = pick(length + 1);
        step.to = pick(length + 1);
    } else if (roll < 53) {
        step.kind = Step::Caret;
        step.from = pick(length + 1);
    } else {
        step.kind = Step::Key;
        const auto& [key, modifiers] = keys[pick(static_cast<int>(keys.size()))];
        step.key = key;
        step.modifiers = modifiers;
    }
    return step;
}

template <typename Edit>
void play(Edit* edit, const Step& step) {
    switch (step.kind) {
        case Step::Type:
            for (const char32_t c : step.text.toUcs4()) {
                const QString one = QString::fromUcs4(&c, 1);
                QKeyEvent press(QEvent::KeyPress, c == u'\t' ? Qt::Key_Tab : Qt::Key_unknown, Qt::NoModifier, one);
                QApplication::sendEvent(edit, &press);
            }
            break;
        case Step::Key:
            QTest::keyClick(edit, step.key, step.modifiers);
            break;
        case Step::Paste:
            QGuiApplication::clipboard()->setText(step.text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case Step::Add:
            edit->add(step.text);
            break;
        case Step::Select:
        case Step::Caret:
            if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit)) {
                if (QAccessibleTextInterface* text = accessible->textInterface(); text == nullptr) {
                    QFAIL("no text interface");
                } else if (step.kind == Step::Select) {
                    text->setSelection(0, step.from, step.to);
                } else {
                    text->setCursorPosition(step.from);
                }
            }
            break;
    }
    QCoreApplication::processEvents();
}

int scriptCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VELLARO_A11Y_SCRIPTS", &ok);
    return ok && n > 0 ? n : 1000;
}

}  // namespace

class LogMemoA11yTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { clearEvents(); }
    void sameNewsAndAnswersAsThePlainTextEdit_data();
    void sameNewsAndAnswersAsThePlainTextEdit();
    void editsTold_data();
    void editsTold();
    void editsThroughTheInterface_data();
    void editsThroughTheInterface();
    void focusAndName();
    void extentsAndPoints();
    void extentsCoverTheDrawnGlyphs_data();
    void extentsCoverTheDrawnGlyphs();
    void scrollsToASubstring();
    void boundedOnALongLine();
};

void LogMemoA11yTest::initTestCase() {
    // The widgets send events only while accessibility is on, as when a screen reader runs;
    // the handler then takes each event as the platform's bridge would.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
    QAccessible::installUpdateHandler(record);
}

void LogMemoA11yTest::sameNewsAndAnswersAsThePlainTextEdit_data() {
    addSeedRows(0, scriptCount());
}

void LogMemoA11yTest::sameNewsAndAnswersAsThePlainTextEdit() {
    QFETCH(quint32, firstSeed);
    QFETCH(int, scripts);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* plain = new PlainLog;
    auto* log = new LogMemo;
    for (QWidget* w : {static_cast<QWidget*>(plain), static_cast<QWidget*>(log)}) {
        w->setFixedSize(250, 120);
        layout->addWidget(w);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    plainSource = plain;
    logSource = log;
    QAccessibleInterface* plainAccessible = QAccessible::queryAccessibleInterface(plain);
    QAccessibleInterface* logAccessible = QAccessible::queryAccessibleInterface(log);
    QVERIFY(plainAccessible->textInterface() != nullptr && logAccessible->textInterface() != nullptr);
    QVERIFY(logAccessible->editableTextInterface() != nullptr);

    int steps = 0;
    int compared = 0;
    int differences = 0;
    Allowed allowed;
    const auto report = [&](int seed, const QString& script, const QString& what, const QString& a, const QString& b) {
        if (++differences <= 5) {
            qWarning("seed %d: %s\n  %s\n  plain text edit: %s\n  log:             %s", seed, qPrintable(script),
                     qPrintable(what), qPrintable(a), qPrintable(b));
        }
    };
    for (int seed = static_cast<int>(firstSeed); seed < static_cast<int>(firstSeed) + scripts; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        plain->setPlainText({});
        log->setPlainText({});
        plain->document()->clearUndoRedoStacks();
        QString script;
        const int length = 1 + static_cast<int>(random() % 14);
        bool same = true;
        for (int i = 0; i < length && same; ++i) {
            const Step step = randomStep(random, plain->document()->characterCount() - 1);
            script += step.name() + QLatin1Char(' ');
            // As the text interface reads it: no-break spaces as they are.
            const QString textBefore = logAccessible->textInterface()->text(0, log->document().length());
            const int caretBefore = plain->textCursor().position();
            const std::pair<int, int> selectionBefore(plain->textCursor().anchor(), plain->textCursor().position());
            clearEvents();
            play(plain, step);
            play(log, step);
            ++steps;
            const std::pair<int, int> selectionAfter(plain->textCursor().anchor(), plain->textCursor().position());
            QStringList fromPlain = plainNews(textBefore, caretBefore, selectionBefore, selectionAfter, allowed);
            int trimmed = 0;
            QStringList fromLog = logNews(textBefore, trimmed);
            const auto isCaret = [](const QString& e) { return e.startsWith(QLatin1String("caret")); };
            if (std::none_of(fromPlain.begin(), fromPlain.end(), isCaret) &&
                std::any_of(fromLog.begin(), fromLog.end(), isCaret) &&
                std::find_if(fromLog.rbegin(), fromLog.rend(), isCaret)->mid(6).toInt() == log->position()) {
                // The caret moved, and the plain text edit did not tell (select all, typing
                // after a selection was typed over): the log tells of every move. Its last
                // one is where the caret is.
                allowed.untoldCarets += static_cast<int>(fromLog.removeIf(isCaret));
            }
            const auto isSelection = [](const QString& e) { return e.startsWith(QLatin1String("selection")); };
            const auto lastSelection = [&](const QStringList& news) {
                const auto last = std::find_if(news.rbegin(), news.rend(), isSelection);
                return last == news.rend() ? QString() : *last;
            };
            const QString finalSelection =
                    QStringLiteral("selection %1-%2 caret %2")
                            .arg(log->anchor() == log->position() ? log->position() : log->anchor())
                            .arg(log->position());
            if (!lastSelection(fromPlain).isEmpty() && lastSelection(fromPlain) != finalSelection &&
                lastSelection(fromLog) == finalSelection) {
                // An undo took a selection away, and the plain text edit told of the
                // selection before the undo: the log tells of the one the undo leaves.
                fromPlain.removeIf(isSelection);
                fromLog.removeIf(isSelection);
                ++allowed.staleSelections;
            }
            for (qsizetype j = 1; j < fromPlain.size(); ++j) {
                if (isCaret(fromPlain[j - 1]) && isCaret(fromPlain[j])) {
                    // Where an undo put the caret on its way: the log tells where it ends.
                    fromPlain.removeAt(--j);
                    ++allowed.passingCarets;
                }
            }
            if (step.kind == Step::Select || step.kind == Step::Caret) {
                // A screen reader's own selection: the plain text edit tells of it before
                // the caret, as against its keys; the log always the caret first.
                QStringList a = fromPlain;
                QStringList b = fromLog;
                a.sort();
                b.sort();
                if (a == b && fromPlain != fromLog) {
                    fromLog = fromPlain;
                    ++allowed.reordered;
                }
            }
            compared += static_cast<int>(fromPlain.size());
            if (fromPlain != fromLog && qEnvironmentVariableIsSet("VELLARO_A11Y_VERBOSE")) {
                QStringList raw;
                for (const QAccessibleEvent* event : plainEvents) {
                    raw << describe(event);
                }
                qWarning("raw: %s (caret before %d)", qPrintable(raw.join(QStringLiteral(", "))), caretBefore);
            }
            if (fromPlain != fromLog) {
                report(seed, script, QStringLiteral("news"), fromPlain.join(QStringLiteral(", ")),
                       fromLog.join(QStringLiteral(", ")));
                same = false;
                break;
            }
            for (const QAccessibleEvent* event : logEvents) {
                if (const QString fault = removedTextFault(event, textBefore); !fault.isEmpty()) {
                    report(seed, script, QStringLiteral("removed text"), describe(event), fault);
                    same = false;
                }
            }
            std::mt19937 plainRandom(static_cast<unsigned>(seed * 100 + i));
            std::mt19937 logRandom(static_cast<unsigned>(seed * 100 + i));
            const QStringList a = answers(plainAccessible, plainRandom);
            const QStringList b = answers(logAccessible, logRandom);
            if (a != b) {
                for (qsizetype j = 0; j < std::min(a.size(), b.size()); ++j) {
                    if (a[j] != b[j]) {
                        report(seed, script, QStringLiteral("answers"), a[j], b[j]);
                        break;
                    }
                }
                same = false;
            }
        }
    }
    qInfo("%d scripts, %d steps, %d events compared, %d differences; allowed: %d carets that stayed, "
          "%d that came back, %d selections as they were, %d ends of the text counted as removed, "
          "%d caret moves it did not tell of, %d selections told in the other order, %d characters of lines "
          "told as replaced by themselves, %d carets on their way, %d selections an undo took away",
          scripts, steps, compared, differences, allowed.unmovedCarets, allowed.carets, allowed.unchangedSelections,
          allowed.endsRemoved, allowed.untoldCarets, allowed.reordered, allowed.restsOfLines, allowed.passingCarets,
          allowed.staleSelections);
    QCOMPARE(differences, 0);
    QVERIFY(compared > steps);
}

namespace {

// Everything the log told, the removed texts in full.
QStringList toldByLog() {
    QStringList out;
    for (const QAccessibleEvent* event : logEvents) {
        if (event->type() == QAccessible::TextRemoved) {
            auto* e = static_cast<const QAccessibleTextRemoveEvent*>(event);
            out << QStringLiteral("remove %1 '%2'").arg(e->changePosition()).arg(shown(e->textRemoved()));
        } else if (event->type() == QAccessible::TextUpdated) {
            auto* e = static_cast<const QAccessibleTextUpdateEvent*>(event);
            out << QStringLiteral("update %1 '%2' '%3'")
                            .arg(e->changePosition())
                            .arg(shown(e->textRemoved()), shown(e->textInserted()));
        } else {
            out << describe(event);
        }
    }
    return out;
}

// A step of the table below: "type:text", "key:Ctrl+Z", "paste:text", "add:line",
// "set:text" or "clear".
void act(LogMemo& log, const QString& action) {
    const QString argument = action.section(QLatin1Char(':'), 1)
                                     .replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                                     .replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    if (action.startsWith(QLatin1String("type:"))) {
        QTest::keyClicks(&log, argument);
    } else if (action.startsWith(QLatin1String("key:"))) {
        const QKeyCombination key = QKeySequence::fromString(argument)[0];
        QTest::keyClick(&log, key.key(), key.keyboardModifiers());
    } else if (action.startsWith(QLatin1String("paste:"))) {
        QGuiApplication::clipboard()->setText(argument);
        QTest::keyClick(&log, Qt::Key_V, Qt::ControlModifier);
    } else if (action.startsWith(QLatin1String("add:"))) {
        log.add(argument);
    } else if (action.startsWith(QLatin1String("set:"))) {
        log.setPlainText(argument);
    } else if (action == QLatin1String("clear")) {
        log.clear();
    } else {
        QFAIL(qPrintable(action));
    }
    QCoreApplication::processEvents();
}

}  // namespace

void LogMemoA11yTest::editsTold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("before");  // steps whose news are not looked at
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("a paste of lines, one insertion") << "ab" << 2 << 2 << QStringList() << "paste:x\\ny\\nz"
                                                     << QStringList{"insert 2 'x\\u000ay\\u000az'", "caret 7"};
    QTest::newRow("typing over a selection, one replacement with what went")
            << "hello" << 1 << 4 << QStringList() << "type:X"
            << QStringList{"update 1 'ell' 'X'", "caret 2", "selection 2-2 caret 2"};
    QTest::newRow("a paste over lines") << "ab\ncd" << 1 << 4 << QStringList() << "paste:Q\\nR"
                                        << QStringList{"update 1 'b\\u000ac' 'Q\\u000aR'", "selection 4-4 caret 4"};
    QTest::newRow("an undo of a paste, one removal") << "ab" << 2 << 2 << QStringList{"paste:x\\ny"} << "key:Ctrl+Z"
                                                     << QStringList{"remove 2 'x\\u000ay'", "caret 2"};
    QTest::newRow("a redo of it") << "ab" << 2 << 2 << QStringList{"paste:x\\ny", "key:Ctrl+Z"} << "key:Ctrl+Shift+Z"
                                  << QStringList{"insert 2 'x\\u000ay'", "caret 5"};
    QTest::newRow("Backspace joins two lines")
            << "ab\ncd" << 3 << 3 << QStringList() << "key:Backspace" << QStringList{"remove 2 '\\u000a'", "caret 2"};
    QTest::newRow("Delete of a selection over a line break, from its anchor")
            << "ab\ncd" << 4 << 1 << QStringList() << "key:Delete"
            << QStringList{"remove 1 'b\\u000ac'", "selection 1-1 caret 1"};
    QTest::newRow("a selection made from the end") << "ab\ncd" << 4 << 4 << QStringList() << "key:Shift+Left"
                                                   << QStringList{"caret 3", "selection 4-3 caret 3"};
    QTest::newRow("the program's line, the caret kept")
            << "ab" << 1 << 1 << QStringList() << "add:2+3=5" << QStringList{"insert 2 '\\u000a2+3=5'"};
    QTest::newRow("the program's line with the caret at the end")
            << "ab" << 2 << 2 << QStringList() << "add:2+3=5" << QStringList{"insert 2 '\\u000a2+3=5'"};
    QTest::newRow("clear, with the text that went")
            << "2+3=5\n7*8=56" << 0 << 0 << QStringList() << "clear" << QStringList{"remove 0 '2+3=5\\u000a7*8=56'"};
    QTest::newRow("clear from the end") << "2+3=5" << 5 << 5 << QStringList() << "clear"
                                        << QStringList{"remove 0 '2+3=5'", "caret 0"};
    QTest::newRow("a new text") << "a" << 0 << 0 << QStringList() << "set:b\\r\\nc"
                                << QStringList{"update 0 'a' 'b\\u000ac'"};
    QTest::newRow("a new text over a no-break space")
            << "a\u00a0b" << 0 << 0 << QStringList() << "set:c" << QStringList{"update 0 'a\\u00a0b' 'c'"};
    QTest::newRow("a text where there was none")
            << "" << 0 << 0 << QStringList() << "set:bc" << QStringList{"insert 0 'bc'"};
}

// What the log tells of each kind of edit: one change per step, with the text that went
// and the text that came.
void LogMemoA11yTest::editsTold() {
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QStringList, before);
    QFETCH(QString, action);
    QFETCH(QStringList, told);
    LogMemo log;
    log.resize(250, 120);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    logSource = &log;
    log.setPlainText(text);
    log.setSelection(anchor, position);
    for (const QString& step : before) {
        act(log, step);
    }
    clearEvents();
    act(log, action);
    QCOMPARE(toldByLog(), told);
}

void LogMemoA11yTest::editsThroughTheInterface_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("insert lines") << "insert" << 1 << 1 << "Z\nY"
                                  << "aZ\nYbc\nd" << QStringList{"insert 1 'Z\\u000aY'", "caret 4"};
    QTest::newRow("delete over a line break") << "delete" << 2 << 4 << ""
                                              << "abd" << QStringList{"remove 2 'c\\u000a'", "caret 2"};
    QTest::newRow("replace, one step") << "replace" << 0 << 2 << "R"
                                       << "Rc\nd" << QStringList{"update 0 'ab' 'R'", "caret 1"};
    QTest::newRow("replace from its end") << "replace" << 2 << 0 << "R"
                                          << "Rc\nd" << QStringList{"update 0 'ab' 'R'", "caret 1"};
    QTest::newRow("the whole value") << "value" << 0 << 0 << "new"
                                     << "new" << QStringList{"update 0 'abc\\u000ad' 'new'", "caret 3"};
    // Out of range the plain text edit edits at its caret; the log leaves its text alone.
    QTest::newRow("insert out of range") << "insert" << -1 << -1 << "x"
                                         << "abc\nd" << QStringList();
    QTest::newRow("delete past the end") << "delete" << 2 << 9 << ""
                                         << "abc\nd" << QStringList();
}

// A screen reader's edits: each one step of the user's, taken back by one undo.
void LogMemoA11yTest::editsThroughTheInterface() {
    QFETCH(QString, call);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, with);
    QFETCH(QString, text);
    QFETCH(QStringList, told);
    LogMemo log;
    log.show();
    logSource = &log;
    log.setPlainText(QStringLiteral("abc\nd"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&log);
    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    QVERIFY(editable != nullptr);
    clearEvents();
    if (call == QLatin1String("insert")) {
        editable->insertText(from, with);
    } else if (call == QLatin1String("delete")) {
        editable->deleteText(from, to);
    } else if (call == QLatin1String("replace")) {
        editable->replaceText(from, to, with);
    } else {
        accessible->setText(QAccessible::Value, with);
    }
    QCOMPARE(log.toPlainText(), text);
    QCOMPARE(toldByLog(), told);
    if (!told.isEmpty()) {
        log.undo();
        QCOMPARE(log.toPlainText(), QStringLiteral("abc\nd"));
    }
}

// The log's name from the form, and its focus as the window has it.
void LogMemoA11yTest::focusAndName() {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* log = new LogMemo;
    auto* other = new QPlainTextEdit;
    log->setAccessibleName(QStringLiteral("Журнал операций"));
    layout->addWidget(log);
    layout->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(log);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Журнал операций"));
    other->setFocus();
    WAIT_VERIFY(other->hasFocus());
    QVERIFY(accessible->state().focusable);
    QVERIFY(!accessible->state().focused);
    log->setFocus();
    WAIT_VERIFY(log->hasFocus());
    QVERIFY(accessible->state().focused);
    QVERIFY(accessible->state().editable && accessible->state().multiLine && accessible->state().selectableText);
    QVERIFY(!accessible->state().readOnly);
}

// Where each character shows, in the screen's coordinates, about where the plain text edit
// puts it (which measures each character apart, the log within its line), and the
// character at each of those points, which the plain text edit never gives.
void LogMemoA11yTest::extentsAndPoints() {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* plain = new PlainLog;
    auto* log = new LogMemo;
    for (QWidget* w : {static_cast<QWidget*>(plain), static_cast<QWidget*>(log)}) {
        w->setFixedSize(250, 120);
        layout->addWidget(w);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        lines << QStringLiteral("%1+%1=%2 йц").arg(i).arg(2 * i);
    }
    plain->setPlainText(lines.join(u'\n'));
    log->setPlainText(lines.join(u'\n'));
    QAccessibleTextInterface* plainText = QAccessible::queryAccessibleInterface(plain)->textInterface();
    QAccessibleTextInterface* logText = QAccessible::queryAccessibleInterface(log)->textInterface();
    const QRect viewport(log->viewport()->mapToGlobal(QPoint(0, 0)), log->viewport()->size());
    const QPoint plainOrigin = plain->viewport()->mapToGlobal(QPoint(0, 0));
    const int firstTop = logText->characterRect(0).top() - viewport.top();
    int shown = 0;
    for (int offset = 0; offset < logText->characterCount(); ++offset) {
        const QRect rect = logText->characterRect(offset);
        if (rect.isEmpty()) {
            QVERIFY2(log->document().lineAt(offset).first > 4, qPrintable(QString::number(offset)));
            continue;
        }
        ++shown;
        QVERIFY2(viewport.intersects(rect), qPrintable(QString::number(offset)));
        if (viewport.contains(rect.center())) {
            QCOMPARE(logText->offsetAtPoint(rect.center()), offset);
        }
        if (QString(log->document().line(log->document().lineAt(offset).first)).isEmpty()) {
            continue;
        }
        const QRect reference = plainText->characterRect(offset).translated(-plainOrigin);
        const QRect ours = rect.translated(-viewport.topLeft());
        if (logText->text(offset, offset + 1) != QStringLiteral("\n") && !reference.isEmpty()) {
            // Across only: the plain text edit puts every line at the top of the view.
            QVERIFY2(std::abs(ours.left() - reference.left()) <= 1,
                     qPrintable(
                             QStringLiteral("%1: x %2 against %3").arg(offset).arg(ours.left()).arg(reference.left())));
        }
        // Down, line under line.
        const int line = log->document().lineAt(offset).first;
        QVERIFY2(std::abs(ours.top() - (firstTop + line * rect.height())) <= 1, qPrintable(QString::number(offset)));
    }
    QVERIFY(shown > 40);
    QCOMPARE(logText->characterRect(logText->characterCount()), QRect());
    QCOMPARE(logText->characterRect(-1), QRect());
    QCOMPARE(logText->offsetAtPoint(viewport.bottomRight() + QPoint(5, 5)), -1);
}

// Each character's box is where its glyphs are drawn, in right-to-left and mixed lines too:
// the character selected alone is highlighted (Qt draws the highlight where the glyphs are)
// across its box, and the character at the box's centre is that character again. A mark
// drawn on its letter gets a box on that letter.
void LogMemoA11yTest::extentsCoverTheDrawnGlyphs_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("Hebrew with digits") << QStringLiteral("שלום 123 עולם");
    QTest::newRow("Latin, Hebrew, digits and neutrals") << QStringLiteral("abc אבג 12, (def)");
    QTest::newRow("Hebrew, then Latin") << QStringLiteral("אבג def 45");
    QTest::newRow("Arabic with its digits") << QStringLiteral("مرحبا ١٢٣ x");
    QTest::newRow("combining marks") << QStringLiteral("e\u0301a\u0308 שָׁלוֹם");
}

void LogMemoA11yTest::extentsCoverTheDrawnGlyphs() {
    QFETCH(QString, line);
#ifdef Q_OS_WIN
    // Under Wine, whose prefix has no face for pointed Hebrew, Qt highlights the whole pointed
    // word for one letter (65..97 px, the log's box 11 px); not yet explained.
    if (qstrcmp(QTest::currentDataTag(), "combining marks") == 0) {
        QSKIP("pointed Hebrew's highlight under Wine is not yet explained");
    }
#endif
    QWidget window;
    auto* log = new LogMemo(&window);
    log->setGeometry(0, 0, 250, 120);
    window.resize(250, 120);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    log->setFocus();
    log->setPlainText(line);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(log)->textInterface();
    const QPoint origin = log->viewport()->mapToGlobal(QPoint(0, 0));
    const QRgb highlight = log->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    QRect previous;
    for (int offset = 0; offset < int(line.size()); ++offset) {
        const QRect box = text->characterRect(offset).translated(-origin);
        const QString where = QStringLiteral("'%1' at %2: box %3,%4 %5 wide")
                                      .arg(line.mid(offset, 1))
                                      .arg(offset)
                                      .arg(box.x())
                                      .arg(box.y())
                                      .arg(box.width());
        QVERIFY2(!box.isEmpty(), qPrintable(where));
        if (line[offset].isMark()) {
            // Drawn on its letter: the box lies on the letter's.
            QVERIFY2(box.intersects(previous) || box.intersects(text->characterRect(offset - 1).translated(-origin)),
                     qPrintable(where));
            continue;
        }
        previous = box;
        int end = offset + 1;  // with the marks on it, as Qt highlights a cluster
        while (end < int(line.size()) && line[end].isMark()) {
            ++end;
        }
        log->setSelection(offset, end);
        const QImage drawn = log->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int left = drawn.width();
        int right = -1;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) == highlight) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY2(right >= left, qPrintable(where + QStringLiteral(": no highlight")));
        const QString against = where + QStringLiteral(", highlight %1..%2").arg(left).arg(right);
        QVERIFY2(std::abs(box.left() - left) <= 1 && std::abs(box.left() + box.width() - 1 - right) <= 1,
                 qPrintable(against));
        const int back = text->offsetAtPoint(origin + box.center());
        QVERIFY2(back == offset, qPrintable(against + QStringLiteral(": the point gives %1").arg(back)));
    }
}

// A screen reader asks for a part of the text to be shown: the view goes there, the caret
// stays.
void LogMemoA11yTest::scrollsToASubstring() {
    LogMemo log;
    log.resize(250, 120);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    logSource = &log;
    QStringList lines;
    for (int i = 0; i < 100; ++i) {
        lines << QStringLiteral("line %1").arg(i);
    }
    lines << QString(200000, u'x') + QStringLiteral("END");
    log.setPlainText(lines.join(u'\n'));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&log)->textInterface();
    const QRect viewport(log.viewport()->mapToGlobal(QPoint(0, 0)), log.viewport()->size());
    clearEvents();
    for (const int line : {80, 3, 99, 100}) {
        const int start = log.document().lineStart(line) + (line == 100 ? 200000 : 0);
        text->scrollToSubstring(start, start + 3);
        QCoreApplication::processEvents();
        const QRect rect = text->characterRect(start);
        QVERIFY2(!rect.isEmpty() && viewport.contains(rect), qPrintable(QString::number(line)));
        int from = 0;
        int to = 0;
        QCOMPARE(text->textAtOffset(text->offsetAtPoint(rect.center()), QAccessible::CharBoundary, &from, &to),
                 text->text(start, start + 1));
    }
    QCOMPARE(log.position(), 0);
    QCOMPARE(toldByLog(), QStringList());
}

// A line of 10^7 characters, one word, and one of words and sentences: each answer comes
// from the part of the line near the offset, a unit of characters never more than the
// reach either side, and quickly.
void LogMemoA11yTest::boundedOnALongLine() {
    LogMemo log;
    log.resize(250, 120);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    constexpr int Long = 10'000'000;
    QString words;
    words.reserve(Long);
    while (words.size() < Long) {
        words += QStringLiteral("It is 2+3=5 and 7*8=56. ");
    }
    words.truncate(Long);
    log.setPlainText(QString(Long, u'a') + u'\n' + words);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&log)->textInterface();
    QCOMPARE(text->characterCount(), 2 * Long + 1);
    const QString all = log.toPlainText();
    QElapsedTimer timer;
    timer.start();
    int queries = 0;
    for (const int offset : {0, 1, Long / 2, Long - 1, Long, Long + 1, Long + Long / 2, 2 * Long}) {
        for (const auto boundary :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
            int start = 0;
            int end = 0;
            const QString at = text->textAtOffset(offset, boundary, &start, &end);
            QCOMPARE(at.size(), end - start);
            QVERIFY2(start <= offset && offset <= end && end - start <= 2 * (1 << 16),
                     qPrintable(QStringLiteral("%1 %2: %3-%4").arg(offset).arg(boundary).arg(start).arg(end)));
            text->textBeforeOffset(offset, boundary, &start, &end);
            QVERIFY(end - start <= 2 * (1 << 16));
            text->textAfterOffset(offset, boundary, &start, &end);
            QVERIFY(end - start <= 2 * (1 << 16));
            queries += 3;
        }
        const int to = std::min(offset + 3, text->characterCount());
        QCOMPARE(text->text(offset, to), all.mid(offset, to - offset));
        text->characterRect(offset);
        ++queries;
    }
    int start = 0;
    int end = 0;
    // Within a word and a sentence of this line, exactly.
    QCOMPARE(text->textAtOffset(Long + 1 + 24 * 1000 + 12, QAccessible::WordBoundary, &start, &end),
             QStringLiteral("and"));
    QCOMPARE(text->textAtOffset(Long + 1 + 24 * 1000 + 12, QAccessible::SentenceBoundary, &start, &end),
             QStringLiteral("It is 2+3=5 and 7*8=56. "));
    QVERIFY2(log.cursor().lastLaidOut() <= 4 * (1 << 16), qPrintable(QString::number(log.cursor().lastLaidOut())));
    qInfo("%d queries on lines of 10^7 characters in %lld ms", queries, timer.elapsed());
    // Generous: a query that built the whole text would take many times this.
    QVERIFY(timer.elapsed() < 20000);
}

QTEST_MAIN(LogMemoA11yTest)
#include "tst_logmemo_a11y.moc"
