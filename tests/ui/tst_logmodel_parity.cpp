// The log's editing model against Qt's own plain text edit: seeded random scripts of
// typing, the standard keys, the clipboard and the program's own lines, played on a
// QPlainTextEdit (the log's widget, with Qt's key handling and paste) and on a LogCursor
// from the same text, compared after every step: the lines, the caret, the anchor, undo
// and redo, and the clipboard. Run once per keyboard scheme, picked by the platform theme
// the test links in (QT_QPA_PLATFORMTHEME=vellaro-x11 and so on).
//
// Left out: Page Up and Page Down (they move by the view's height) and Shift+Enter (a line
// separator inside a line, which the model keeps as a character, where the edit breaks
// the line it shows).
//
//   VELLARO_PARITY_SCRIPTS  scripts to play (default 3000)
//   VELLARO_PARITY_SEED     the first script's seed (default 1), or "random": drawn and printed
//   VELLARO_PARITY_VERBOSE  set: prints both states after every step
//   VELLARO_PARITY_CASE     a named case of its own (see namedCases_data)
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QtPlugin>

#include "HistoryBudget.h"
#include "LogCursor.h"
#include "LogDocument.h"
#include "plain_log.h"
#include "scheme_in_force.h"
#include "seed_rows.h"

Q_IMPORT_PLUGIN(SchemeThemePlugin)

using vellaro::ui::LogCursor;
using vellaro::ui::LogDocument;
using vellaro::ui::LogMetrics;

namespace {

// The plain text edit with the program's add(), as the log was.
using Reference = vellaro::test::PlainLog;

// The log without its view: its document, the metrics the view would fill, its cursor.
struct Log {
    LogDocument document;
    LogMetrics metrics;
    LogCursor cursor{document, metrics};
};

struct Snapshot {
    QStringList lines;
    int position;
    int anchor;
    bool undo;
    bool redo;
    QString clipboard;
    QString primary;

    bool operator==(const Snapshot&) const = default;
};

QString shown(QString text) {
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Mark_NonSpacing ||
            c.category() == QChar::Other_Format || c.isSurrogate() || c.unicode() == 0xA0 || c.unicode() >= 0x590) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

QString describe(const Snapshot& s) {
    QStringList lines;
    for (const QString& line : s.lines) {
        lines << QLatin1Char('"') + shown(line) + QLatin1Char('"');
    }
    return QStringLiteral("lines [%1] position %2 anchor %3 undo %4 redo %5 clipboard \"%6\" primary \"%7\"")
            .arg(lines.join(QStringLiteral(", ")))
            .arg(s.position)
            .arg(s.anchor)
            .arg(s.undo)
            .arg(s.redo)
            .arg(shown(s.clipboard), shown(s.primary));
}

QString primaryText() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString();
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

Snapshot snapshot(const QPlainTextEdit& edit) {
    Snapshot s;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        s.lines << block.text();
    }
    s.position = edit.textCursor().position();
    s.anchor = edit.textCursor().anchor();
    s.undo = edit.document()->isUndoAvailable();
    s.redo = edit.document()->isRedoAvailable();
    s.clipboard = QGuiApplication::clipboard()->text();
    s.primary = primaryText();
    return s;
}

Snapshot snapshot(const Log& log) {
    Snapshot s;
    for (int i = 0; i < log.document.lineCount(); ++i) {
        s.lines << log.document.line(i);
    }
    s.position = log.cursor.position();
    s.anchor = log.cursor.anchor();
    s.undo = log.document.isUndoAvailable();
    s.redo = log.document.isRedoAvailable();
    s.clipboard = QGuiApplication::clipboard()->text();
    s.primary = primaryText();
    return s;
}

// Pieces of text the scripts type, paste and start from: blanks and punctuation runs,
// digits, Cyrillic, Hebrew and Arabic among digits, combining marks, pairs, tabs, no-break
// spaces, and the program's own lines.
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
            QStringLiteral("="),
            QStringLiteral("e"),
            QStringLiteral(" "),
            QStringLiteral("  "),
            QStringLiteral("\t"),
            QStringLiteral("..."),
            QStringLiteral("--"),
            QStringLiteral("?!"),
            QStringLiteral("2+3=5"),
            QStringLiteral("ab"),
            QStringLiteral("word"),
            QString::fromUtf16(u"привет"),
            QString::fromUtf16(u"ёж"),
            QString::fromUtf16(u"е\u0301"),
            QString::fromUtf16(u"e\u0301\u0323"),
            QString::fromUtf16(u"\u0301"),
            QString::fromUtf16(u"\U0001F600"),
            QString::fromUtf16(u"\U0001D7D8"),
            QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB"),
            QString::fromUtf16(u"\U0001F1FA\U0001F1E6"),
            QString::fromUtf16(u"שלום"),
            QString::fromUtf16(u"\u05D0 12"),
            QString::fromUtf16(u"\u05E9\u05B8"),
            QString::fromUtf16(u"مرحبا"),
            QString::fromUtf16(u"\u0661\u0662"),
            QString::fromUtf16(u"\u0628\u0650"),
            QString::fromUtf16(u"\u00A0"),
            QString::fromUtf16(u"\u2014"),
            QString::fromUtf16(u"\u200F"),
    };
    return list;
}

QString randomText(QRandomGenerator& random, int most, bool breaks) {
    QString text;
    const int count = random.bounded(most + 1);
    for (int i = 0; i < count; ++i) {
        if (breaks && random.bounded(5) == 0) {
            const QString kinds[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\n\n")};
            text += kinds[random.bounded(3)];
        } else {
            text += pieces()[random.bounded(static_cast<int>(pieces().size()))];
        }
    }
    return text;
}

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
        {Qt::Key_F18, u""},    {Qt::Key_F20, u""},
};

const Qt::KeyboardModifiers modifierSets[] = {
        Qt::NoModifier,      Qt::NoModifier,
        Qt::ShiftModifier,   Qt::ControlModifier,
        Qt::ControlModifier, Qt::ControlModifier | Qt::ShiftModifier,
        Qt::AltModifier,     Qt::AltModifier | Qt::ShiftModifier,
        Qt::KeypadModifier,
};

struct Step {
    enum Kind { Type, Press, Clipboard, Append } kind = Press;
    QString text;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    int repeat = 1;

    QString name() const {
        switch (kind) {
            case Type:
                return QStringLiteral("type \"%1\"").arg(shown(text));
            case Press:
                return QStringLiteral("key %1 x%2")
                        .arg(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString())
                        .arg(repeat);
            case Clipboard:
                return QStringLiteral("clipboard \"%1\"").arg(shown(text));
            case Append:
                return QStringLiteral("append \"%1\"").arg(shown(text));
        }
        return {};
    }
};

Step randomStep(QRandomGenerator& random) {
    Step step;
    const int roll = random.bounded(100);
    if (roll < 28) {
        step.kind = Step::Type;
        step.text = pieces()[random.bounded(static_cast<int>(pieces().size()))];
    } else if (roll < 33) {
        step.kind = Step::Clipboard;
        step.text = randomText(random, 3, true);
    } else if (roll < 40) {
        step.kind = Step::Append;
        step.text = random.bounded(3) == 0 ? randomText(random, 2, false) : QStringLiteral("2+3=5");
        if (step.text.isEmpty()) {
            step.text = QStringLiteral("7*8=56");
        }
    } else {
        const Key& key = keys[random.bounded(static_cast<int>(std::size(keys)))];
        step.key = key.key;
        step.modifiers = modifierSets[random.bounded(static_cast<int>(std::size(modifierSets)))];
        step.text = QString::fromUtf16(key.text);
        if ((step.key == Qt::Key_Return || step.key == Qt::Key_Enter) && (step.modifiers & Qt::ShiftModifier)) {
            step.modifiers &= ~Qt::ShiftModifier;  // a line separator: left out
        }
        if (random.bounded(4) == 0) {
            step.repeat = 2 + random.bounded(3);
        }
        if (step.modifiers & Qt::ControlModifier && !step.text.isEmpty() && step.text[0].isLetter()) {
            step.text = QChar(step.text[0].unicode() - u'a' + 1);
        } else if (step.modifiers & Qt::ShiftModifier && !step.text.isEmpty() && step.text[0].isLetter()) {
            step.text = step.text.toUpper();
        }
    }
    return step;
}

void sendKey(QWidget* widget, LogCursor* cursor, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    if (widget != nullptr) {
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(widget, &release);
    } else {
        cursor->handleKey(&press);
    }
}

void play(Reference* edit, LogCursor* cursor, const Step& step) {
    switch (step.kind) {
        case Step::Type:
            for (const char32_t c : step.text.toUcs4()) {
                const QString one = QString::fromUcs4(&c, 1);
                const int key = c == u'\t' ? int(Qt::Key_Tab)
                                : c < 0x80 ? int(QChar(c).toUpper().unicode())
                                           : int(Qt::Key_unknown);
                sendKey(edit, cursor, key, Qt::NoModifier, one);
            }
            break;
        case Step::Press:
            for (int i = 0; i < step.repeat; ++i) {
                sendKey(edit, cursor, step.key, step.modifiers, step.text);
            }
            break;
        case Step::Clipboard:
            QGuiApplication::clipboard()->setText(step.text);
            break;
        case Step::Append:
            if (edit != nullptr) {
                edit->add(step.text);
            } else {
                cursor->append(step.text);
            }
            break;
    }
}

// The cursor measures as the edit lays out: its font, text option, margin and width.
void measureAs(Log& log, const QPlainTextEdit& edit) {
    const QTextDocument* document = edit.document();
    if (log.metrics.font != document->defaultFont()) {
        log.metrics.font = document->defaultFont();
        log.document.forgetAdvances();
    }
    log.metrics.option = document->defaultTextOption();
    log.metrics.margin = document->documentMargin();
    // The width its lines are laid out in, margins and all.
    const QTextLayout* layout = document->firstBlock().layout();
    const QTextLine line = layout != nullptr && layout->lineCount() > 0 ? layout->lineAt(0) : QTextLine();
    log.metrics.textWidth = line.isValid() ? line.width() + 2 * document->documentMargin() : 0;
}

// Steps written as text, for the named cases: "t:" types, "k:" presses a key sequence
// ("k:Ctrl+Z"), "c:" sets the clipboard, "p:" appends a line; \n in a text is a break.
QList<Step> parse(const QString& script) {
    QList<Step> steps;
    for (const QString& token : script.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        Step step;
        QString text = token.mid(2);
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        switch (token.front().unicode()) {
            case u't':
                step.kind = Step::Type;
                step.text = text;
                break;
            case u'c':
                step.kind = Step::Clipboard;
                step.text = text;
                break;
            case u'p':
                step.kind = Step::Append;
                step.text = text;
                break;
            default: {
                const QKeyCombination combination = QKeySequence::fromString(text)[0];
                step.key = combination.key();
                step.modifiers = combination.keyboardModifiers();
                const bool letter = step.key >= Qt::Key_A && step.key <= Qt::Key_Z;
                if (letter) {
                    const QChar c(u'a' + (step.key - Qt::Key_A));
                    step.text = step.modifiers & Qt::ControlModifier ? QChar(c.unicode() - u'a' + 1)
                                : step.modifiers & Qt::ShiftModifier ? c.toUpper()
                                                                     : c;
                } else if (step.key == Qt::Key_Backspace) {
                    step.text = QStringLiteral("\b");
                } else if (step.key == Qt::Key_Return || step.key == Qt::Key_Enter) {
                    step.text = QStringLiteral("\r");
                }
                break;
            }
        }
        steps << step;
    }
    return steps;
}

}  // namespace

class LogModelParity : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void namedCases_data();
    void namedCases();
    void keyScripts_data();
    void keyScripts();
    void boundedWorkOnLongLines_data();
    void boundedWorkOnLongLines();
    void historyStaysWithinBudget();
    void largePasteIsOneUndoStep();
    void historyKeepsTheNewestSteps();

private:
    // Plays steps on both from the same text; returns the first difference, or nothing.
    QString compare(const QString& initial, const QList<Step>& steps, bool verbose);

    Reference edit_;
    Log log_;
};

void LogModelParity::initTestCase() {
    const QByteArray theme = qgetenv("QT_QPA_PLATFORMTHEME");
    qInfo("platform %s, theme %s", qPrintable(QGuiApplication::platformName()), theme.constData());
    QVERIFY(schemeAskedForIsInForce());
    edit_.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_.resize(250, 120);
    edit_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit_));
    log_.cursor.setHooks({[](const QString& text, QClipboard::Mode mode) {
                              if (mode == QClipboard::Clipboard || QGuiApplication::clipboard()->supportsSelection()) {
                                  QGuiApplication::clipboard()->setText(text, mode);
                              }
                          },
                          [this](QClipboard::Mode mode) {
                              if (mode == QClipboard::Clipboard || QGuiApplication::clipboard()->supportsSelection()) {
                                  log_.cursor.paste(QGuiApplication::clipboard()->text(mode));
                              }
                          }});
}

QString LogModelParity::compare(const QString& initial, const QList<Step>& steps, bool verbose) {
    edit_.setPlainText(initial);
    log_.cursor.setPlainText(initial);
    restoreClipboard(QGuiApplication::clipboard()->text(), QString());
    QStringList played;
    const Snapshot start = snapshot(edit_);
    if (snapshot(log_) != start) {
        return QStringLiteral("text \"%1\" as set:\n    edit:  %2\n    model: %3")
                .arg(shown(initial), describe(start), describe(snapshot(log_)));
    }
    for (const Step& step : steps) {
        played << step.name();
        const QString clipboard = QGuiApplication::clipboard()->text();
        const QString primary = primaryText();
        play(&edit_, nullptr, step);
        const Snapshot expected = snapshot(edit_);
        restoreClipboard(clipboard, primary);
        measureAs(log_, edit_);
        play(nullptr, &log_.cursor, step);
        const Snapshot actual = snapshot(log_);
        if (verbose) {
            qInfo("%s\n    edit:  %s\n    model: %s", qPrintable(step.name()), qPrintable(describe(expected)),
                  qPrintable(describe(actual)));
        }
        if (actual != expected) {
            return QStringLiteral("text \"%1\": %2\n    edit:  %3\n    model: %4")
                    .arg(shown(initial), played.join(QStringLiteral(", ")), describe(expected), describe(actual));
        }
    }
    return {};
}

// Cases that once differed, and the rules they stand for.
void LogModelParity::namedCases_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("script");
    QTest::newRow("typed run is one undo step") << ""
                                                << "t:abc|k:Ctrl+Z";
    QTest::newRow("a move ends the typed run") << ""
                                               << "t:ab|k:Left|t:c|k:Ctrl+Z";
    QTest::newRow("an appended line ends the typed run") << "x"
                                                         << "k:End|t:ab|p:L1|t:c|k:Ctrl+Z";
    QTest::newRow("typing after a paste joins the paste's step") << ""
                                                                 << "c:V|k:Ctrl+V|t:ab|k:Ctrl+Z";
    // The program's lines between pastes: each paste one step, the lines in none.
    QTest::newRow("program lines between pastes")
            << "2+3=5"
            << "k:Ctrl+End|c:xy\\nz|k:Ctrl+V|p:1+1=2|k:Ctrl+V|p:2+2=4|t:w|k:Ctrl+Z|k:Ctrl+Z|k:Ctrl+Z|k:Ctrl+Shift+Z";
    QTest::newRow("a paste over a selection, a program line, undone")
            << "abc\ndef"
            << "k:Shift+Down|c:1\\n2|k:Ctrl+V|p:3*3=9|k:Ctrl+Z|p:4*4=16|k:Ctrl+Shift+Z";
    QTest::newRow("backspaces over typed text are one step") << ""
                                                             << "t:abc|k:Backspace|k:Backspace|k:Ctrl+Z";
    QTest::newRow("backspaces over old and new text are two") << "xy"
                                                              << "k:End|t:a|k:Backspace|k:Backspace"
                                                                 "|k:Backspace|k:Ctrl+Z";
    QTest::newRow("deletes forward are one step") << "abcdef"
                                                  << "k:Right|k:Delete|k:Delete|k:Delete|k:Ctrl+Z";
    QTest::newRow("undo of deletes puts the caret after them") << "abcdef"
                                                               << "k:Delete|k:Delete|k:Ctrl+Z|k:Ctrl+Y";
    QTest::newRow("enter is a step of its own") << ""
                                                << "t:a|k:Return|t:b|k:Ctrl+Z|k:Ctrl+Z";
    QTest::newRow("typed over a selection") << "hello"
                                            << "k:Shift+End|t:xy|k:Ctrl+Z|k:Ctrl+Shift+Z";
    QTest::newRow("paste at the start, undone") << "abc\ndef"
                                                << "c:XY|k:Ctrl+V|k:Ctrl+Z";
    QTest::newRow("paste of lines over a selection") << "abc\ndef"
                                                     << "k:Shift+Down|c:1\\n2\\n|k:Ctrl+V|k:Ctrl+Z"
                                                        "|k:Ctrl+Y";
    // A pasted text is searched for its breaks many characters at a time: a break of each
    // kind on either side of a block's edge splits where Qt's paste splits.
    const std::pair<const char*, QString> breaks[] = {{"LF", QStringLiteral("\n")},
                                                      {"CR LF", QStringLiteral("\r\n")},
                                                      {"CR", QStringLiteral("\r")},
                                                      {"paragraph separator", QString(QChar::ParagraphSeparator)}};
    for (const int at : {0, 1, 63, 64, 65, 127, 128, 129, 200}) {
        for (const auto& [name, lineBreak] : breaks) {
            const QString text = QString(at, u'a') + lineBreak + QString(70, u'b') + lineBreak + u'c';
            QTest::addRow("a paste broken after %d characters by %s", at, name)
                    << "xy" << QStringLiteral("k:End|c:%1|k:Ctrl+V|k:Ctrl+Z|k:Ctrl+Y").arg(text);
        }
    }
    QTest::newRow("the program's line never goes with undo") << ""
                                                             << "t:a|p:2+3=5|k:Ctrl+Z|k:Ctrl+Z|k:Ctrl+Y";
    QTest::newRow("empty log: the first line takes the program's") << ""
                                                                   << "p:L1|p:L2|k:Ctrl+Z";
    QTest::newRow("written then emptied log: a line of its own") << ""
                                                                 << "t:a|k:Backspace|p:L1|k:Ctrl+Z|k:Ctrl+Z";
    QTest::newRow("up and down keep the x") << "abcdef\nx\nabcdef"
                                            << "k:End|k:Down|k:Down";
    QTest::newRow("up from the first line stays, selecting goes home")
            << "ab\ncd"
            << "k:End|k:Up|k:Shift+Up|k:Down|k:Shift+Down|k:Shift+Down";
    QTest::newRow("end and home of a line") << "ab\ncd"
                                            << "k:Down|k:End|k:Shift+Home|k:Ctrl+End|k:Ctrl+Home";
    QTest::newRow("right to left line: right goes back")
            << QString::fromUtf16(u"שלום עולם") << "k:End|k:Right|k:Right|k:Left|k:Ctrl+Right";
    QTest::newRow("right to left line: up and down")
            << QString::fromUtf16(u"שלום עולם\nabc\nשלום") << "k:Down|k:End|k:Up|k:Down|k:Down";
    QTest::newRow("delete takes a mark with its letter, backspace the mark alone")
            << QString::fromUtf16(u"e\u0301x") << "k:Delete|k:Ctrl+Z|k:Right|k:Backspace";
    QTest::newRow("backspace takes a pair whole") << QString::fromUtf16(u"a\U0001F600") << "k:End|k:Backspace";
    QTest::newRow("word steps over punctuation and lines")
            << "ab, cd...ef\n  gh"
            << "k:Ctrl+Right|k:Ctrl+Right|k:Ctrl+Right|k:Ctrl+Right|k:Ctrl+Right|k:Ctrl+Left";
    QTest::newRow("ctrl+backspace and ctrl+delete") << "one two three"
                                                    << "k:End|k:Ctrl+Backspace|k:Ctrl+Home"
                                                       "|k:Ctrl+Delete|k:Ctrl+Z";
    QTest::newRow("left with a selection goes to its start") << "abcdef"
                                                             << "k:Right|k:Shift+Right|k:Shift+Right"
                                                                "|k:Left";
    QTest::newRow("cut and copy") << "abc\ndef"
                                  << "k:Shift+Down|k:Ctrl+C|k:Ctrl+X|k:Ctrl+V|k:Ctrl+V|k:Ctrl+Z";
    QTest::newRow("no-break space copied as a blank") << QString::fromUtf16(u"a\u00A0b") << "k:Ctrl+A|k:Ctrl+C";
    QTest::newRow("enter on an empty line resets its formats first, a step of its own")
            << "ab\n\ncd"
            << "k:Down|k:Return|k:Up|k:Ctrl+Z|k:Up|k:Ctrl+Z|k:Ctrl+Shift+Z|k:Ctrl+Shift+Z";
    QTest::newRow("enter on an empty line over a selection: two format steps")
            << "ab\n\ncd"
            << "k:Shift+Down|k:Return|k:Ctrl+Z|k:Ctrl+Z|k:Ctrl+Z|k:Ctrl+Shift+Z";
    QTest::newRow("enter in an empty log") << ""
                                           << "k:Return|p:--|t:ab|k:Ctrl+Z|k:Ctrl+Z|k:Ctrl+Z";
    QTest::newRow("ctrl+k at the last character of a right-to-left line goes back")
            << QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD.")
            << "k:Ctrl+End|p:2+3=5|k:Ctrl+Home|k:End|k:Right|k:Ctrl+K"
               "|k:Ctrl+K|k:Ctrl+Z";
    QTest::newRow("the wanted x keeps its fraction") << QString::fromUtf16(u"\u05D0Y\ne") << "k:Down|k:End|k:Up";
    QTest::newRow("ctrl+shift+insert without a primary selection pastes the clipboard")
            << "ab"
            << "c:xy|k:End|k:Ctrl+Shift+Ins|k:Ctrl+Z";
    QTest::newRow("backspace at the very start measures the caret again")
            << QString::fromUtf16(u",-\u0628\u0650 12\n\U0001F600") << "k:Backspace|k:Down";
    // A case from the environment, to look into one: VELLARO_PARITY_CASE="k:End|t:a" and
    // VELLARO_PARITY_CASE_TEXT, with VELLARO_PARITY_VERBOSE for every step.
    if (qEnvironmentVariableIsSet("VELLARO_PARITY_CASE")) {
        QTest::newRow("from the environment")
                << qEnvironmentVariable("VELLARO_PARITY_CASE_TEXT") << qEnvironmentVariable("VELLARO_PARITY_CASE");
    }
    // A word step lays out a slice around the caret, and a wider one when the step ends at
    // the slice's edge: here the word's start lies past the first slice.
    QTest::newRow("a word step back past the laid-out slice")
            << QStringLiteral("ab ") + QString(300, u'1') << "k:Ctrl+End|k:Ctrl+Left|k:Ctrl+Left";
    QTest::newRow("a word step on past the laid-out slice")
            << QString(300, u'1') + QStringLiteral(" ab") << "k:Ctrl+Right|k:Ctrl+Right";
    QTest::newRow("tab in a line, up and down") << "\tab\n12345678901234\n\t\tx"
                                                << "k:End|k:Down|k:Down|k:Up";
}

void LogModelParity::namedCases() {
    QFETCH(QString, initial);
    QFETCH(QString, script);
    const QString difference = compare(initial, parse(script), qEnvironmentVariableIsSet("VELLARO_PARITY_VERBOSE"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void LogModelParity::keyScripts_data() {
    addSeedRows(3000);
}

void LogModelParity::keyScripts() {
    QFETCH(quint32, firstSeed);
    QFETCH(int, scripts);
    const bool verbose = qEnvironmentVariableIsSet("VELLARO_PARITY_VERBOSE");
    int steps = 0;
    QStringList differences;
    for (int n = 0; n < scripts; ++n) {
        const quint32 seed = firstSeed + quint32(n);
        QRandomGenerator random(seed);
        const QString initial = randomText(random, 8, true);
        QGuiApplication::clipboard()->setText(randomText(random, 2, true));
        QList<Step> script;
        const int length = 4 + random.bounded(24);
        for (int i = 0; i < length; ++i) {
            script << randomStep(random);
        }
        steps += length;
        const QString difference = compare(initial, script, verbose);
        if (!difference.isEmpty()) {
            differences << QStringLiteral("seed %1, %2").arg(seed).arg(difference);
        }
    }
    qInfo("%d scripts, %d steps compared on %s with theme %s: %d differences", scripts, steps,
          qPrintable(QGuiApplication::platformName()), qgetenv("QT_QPA_PLATFORMTHEME").constData(),
          int(differences.size()));
    for (const QString& difference : differences.mid(0, 10)) {
        qWarning("%s", qPrintable(difference));
    }
    QCOMPARE(differences.size(), 0);
}

// At a line of 10^7 characters of any script, every key lays out a bounded slice.
void LogModelParity::boundedWorkOnLongLines_data() {
    QTest::addColumn<QString>("unit");
    QTest::newRow("ascii") << QStringLiteral("word ");
    QTest::newRow("digits") << QStringLiteral("0123456789");
    QTest::newRow("combining marks") << QString::fromUtf16(u"e\u0301\u0323");
    QTest::newRow("hebrew") << QString::fromUtf16(u"שלום ");
    QTest::newRow("arabic") << QString::fromUtf16(u"مرحبا ");
    QTest::newRow("tabs") << QStringLiteral("\tx");
}

void LogModelParity::boundedWorkOnLongLines() {
    QFETCH(QString, unit);
    QString line;
    line.reserve(10'000'000 + unit.size());
    while (line.size() < 10'000'000) {
        line += unit;
    }
    Log log;
    measureAs(log, edit_);
    log.cursor.setPlainText(QStringLiteral("short\n") + line + QStringLiteral("\nshort"));
    const int middle = 6 + static_cast<int>(line.size() / 2 / unit.size() * unit.size());
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char16_t* text;
    } presses[] = {
            {Qt::Key_Right, Qt::NoModifier, u""},       {Qt::Key_Left, Qt::NoModifier, u""},
            {Qt::Key_Right, Qt::ControlModifier, u""},  {Qt::Key_Left, Qt::ControlModifier, u""},
            {Qt::Key_Right, Qt::ShiftModifier, u""},    {Qt::Key_Backspace, Qt::NoModifier, u"\b"},
            {Qt::Key_Delete, Qt::NoModifier, u"\x7f"},  {Qt::Key_Backspace, Qt::ControlModifier, u""},
            {Qt::Key_Delete, Qt::ControlModifier, u""}, {Qt::Key_A, Qt::NoModifier, u"a"},
            {Qt::Key_Z, Qt::ControlModifier, u"\x1a"},  {Qt::Key_Up, Qt::NoModifier, u""},
            {Qt::Key_Down, Qt::NoModifier, u""},        {Qt::Key_Down, Qt::NoModifier, u""},
            {Qt::Key_Up, Qt::NoModifier, u""},          {Qt::Key_End, Qt::NoModifier, u""},
            {Qt::Key_Left, Qt::NoModifier, u""},        {Qt::Key_Up, Qt::NoModifier, u""},
            {Qt::Key_Home, Qt::NoModifier, u""},        {Qt::Key_Return, Qt::NoModifier, u"\r"},
            {Qt::Key_Backspace, Qt::NoModifier, u"\b"},
    };
    log.cursor.setPosition(middle);
    // A step looks up to 2^16 either side, and a measurement of x a few thousand.
    constexpr int Bound = 2 * (1 << 16) + 4;
    for (const auto& press : presses) {
        QKeyEvent event(QEvent::KeyPress, press.key, press.modifiers, QString::fromUtf16(press.text));
        log.cursor.handleKey(&event);
        QVERIFY2(log.cursor.lastLaidOut() <= Bound,
                 qPrintable(QStringLiteral("%1 laid out %2 characters")
                                    .arg(QKeySequence(press.key | press.modifiers).toString())
                                    .arg(log.cursor.lastLaidOut())));
    }
    // Enter and Backspace join the line again; the few keys that typed or deleted left
    // the rest of it as it was.
    QCOMPARE(log.document.lineCount(), 3);
    QVERIFY(std::abs(log.document.line(1).size() - line.size()) < 200'000);
}

// The history keeps its budget: a run of large deletions lets the oldest go, a run of small
// steps stays whole, and the last step can still be taken back.
void LogModelParity::historyStaysWithinBudget() {
    Log log;
    measureAs(log, edit_);
    log.cursor.setPlainText(QString());
    for (int i = 0; i < 20; ++i) {
        // A text of its own each time, as another program's clipboard gives it.
        log.cursor.paste(QString(4'000'000, QChar(u'0' + i % 10)));
        log.cursor.selectAll();
        log.cursor.deleteChar();
        QVERIFY(log.document.historyMemory() <= vellaro::ui::HistoryMemoryBudget);
    }
    // Typed and taken back: two steps each, every one of them kept.
    for (int i = 0; i < 20'000; ++i) {
        log.cursor.insertText(QStringLiteral("x"));
        log.cursor.deletePreviousChar();
    }
    QVERIFY(log.document.historyMemory() <= vellaro::ui::HistoryMemoryBudget);
    log.cursor.undo();
    QCOMPARE(log.document.line(0), QStringLiteral("x"));
    for (int i = 0; i < 2 * 20'000 - 1; ++i) {
        QVERIFY(log.document.isUndoAvailable());
        log.cursor.undo();
    }
    QVERIFY(log.document.line(0).isEmpty());
}

// A paste of many lines is one step, as Qt's edit block is, however many records it makes:
// the keys after it do not push it out of the history. Against the stock edit at 11,000
// lines (over what a budget of records once held); at 10^6 lines the stock edit's outcome,
// three Ctrl+Z after three steps back to the text before the paste, and what it costs.
void LogModelParity::largePasteIsOneUndoStep() {
    QString lines;
    for (int i = 0; i < 11'000; ++i) {
        lines += QStringLiteral("12+3=15\n");
    }
    const QString found =
            compare(QStringLiteral("abc"),
                    parse(QStringLiteral("c:") + lines + QStringLiteral("|k:Ctrl+V|t:x|k:Ctrl+Z|k:Ctrl+Z")), false);
    QVERIFY2(found.isEmpty(), qPrintable(found.left(2000)));
    QCOMPARE(log_.document.toPlainText(), QStringLiteral("abc"));

    Log log;
    measureAs(log, edit_);
    log.cursor.setPlainText(QStringLiteral("abc"));
    QString million;
    million.reserve(8'000'000);
    for (int i = 0; i < 1'000'000; ++i) {
        million += QStringLiteral("12+3=15\n");
    }
    log.cursor.paste(million);
    qInfo("history after a paste of 10^6 lines: %zu records, %.1f MB", log.document.historyRecords(),
          double(log.document.historyMemory()) / (1 << 20));
    QVERIFY(log.document.historyMemory() <= vellaro::ui::HistoryMemoryBudget);
    log.cursor.insertText(QStringLiteral("x"));
    log.cursor.insertBlock();
    log.cursor.undo();
    log.cursor.undo();
    log.cursor.undo();
    QCOMPARE(log.document.toPlainText(), QStringLiteral("abc"));

    // A line of 10^7 characters pasted, then deleted: its text is what the history holds.
    log.cursor.setPlainText(QString());
    log.cursor.paste(QString(10'000'000, QLatin1Char('7')));
    log.cursor.selectAll();
    log.cursor.deleteChar();
    qInfo("history after a line of 10^7 characters pasted and deleted: %zu records, %.1f MB",
          log.document.historyRecords(), double(log.document.historyMemory()) / (1 << 20));
    log.cursor.undo();
    QCOMPARE(log.document.line(0).size(), 10'000'000);
}

// Past the budget the oldest steps go, whole and first, and as many of the newest stay as the
// budget holds, give or take the room a trim leaves so as not to trim at every step (an
// eighth of the budget). Each step deletes a line's text of its own, which the history
// keeps; undo brings them back newest first, down to the oldest kept.
void LogModelParity::historyKeepsTheNewestSteps() {
    constexpr int Length = 1'000'000;  // of each deleted text
    const auto part = [](int i) { return QString(Length, QChar(u'a' + i % 26)); };
    Log log;
    measureAs(log, edit_);
    const auto deleteLine = [&](int i) {
        log.cursor.setPosition(log.document.lineStart(i));
        log.cursor.setPosition(log.document.lineStart(i) + Length, true);
        log.cursor.deleteChar();
    };
    // What one such step costs the history.
    log.cursor.setPlainText(part(0));
    deleteLine(0);
    const std::size_t step = log.document.historyMemory();
    const auto most = static_cast<int>(vellaro::ui::HistoryMemoryBudget / step);
    const int steps = most + most / 4 + 1;
    QStringList lines;
    for (int i = 0; i < steps; ++i) {
        lines << part(i);
    }
    log.cursor.setPlainText(lines.join(u'\n'));
    for (int i = steps - 1; i >= 0; --i) {
        deleteLine(i);
    }
    QCOMPARE(log.document.length(), steps - 1);
    int kept = 0;
    while (log.document.isUndoAvailable()) {
        log.cursor.undo();
        ++kept;
        // The newest step is taken back: the texts deleted last are back, whole.
        if (kept > steps || log.document.line(kept - 1) != part(kept - 1) ||
            (kept < steps && !log.document.line(kept).isEmpty())) {
            QFAIL(qPrintable(QStringLiteral("undo %1 did not bring back line %2 alone").arg(kept).arg(kept - 1)));
        }
    }
    const QString counted =
            QStringLiteral("%1 steps of %2 bytes kept, the budget holds %3").arg(kept).arg(step).arg(most);
    QVERIFY2(kept <= most, qPrintable(counted));
    QVERIFY2(kept >= most - most / 8 - 1, qPrintable(counted));
}

QTEST_MAIN(LogModelParity)
#include "tst_logmodel_parity.moc"
