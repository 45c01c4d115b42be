// The operand fields' editing model on its own, no widget: the line edit's word steps,
// undo steps, right-to-left movement and input-method commits, the bounds of the undo
// history, the rules that follow the Qt version, and a paragraph's direction by both of Qt's rules.
#include <iterator>

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QtPlugin>

#include "EditModel.h"
#include "HistoryBudget.h"
#include "ParagraphDirection.h"
#include "QtRules.h"
#include "key_script.h"

// Runs key scripts and direct calls against an EditModel and compares the text, caret and
// selection it ends with. Most key tests go the same way: a Fixture joins a model to two strings
// that stand in for the system's clipboards, setText() gives the start text, play() turns a script
// into Qt events, and the results are compared. Table tests get their rows from the slot ending in
// _data. The history tests paste or type in bulk and then undo and redo to the ends, while the
// direction test takes Qt's own answers as its measure. The theme plugin is linked in statically,
// so it has to be imported here for Qt to find it.
Q_IMPORT_PLUGIN(SchemeThemePlugin)

using vellaro::ui::EditModel;
using vellaro::ui::QtRules;

namespace {

// A model with a clipboard of its own.
struct Fixture {
    EditModel model;
    // What the model copied or cut last; a test may read it or set it before a paste.
    QString clipboard;
    // The same for the primary selection, kept apart so that a test can tell which of the two a
    // key wrote to or pasted from.
    QString primary;

    // Without an argument the model follows the Qt the test runs with; qtVersionRules() passes the
    // rules of a chosen version instead.
    explicit Fixture(const QtRules& rules = QtRules::running()) : model(rules) {
        // The first hook takes text out of the model, the second answers its wish to paste by
        // calling paste() on it at once, inside the key's handling. Both hold this Fixture's
        // address, so a Fixture must stay where it was made: the hooks of a copy would go on using
        // the first one's strings and model.
        model.setHooks({
                {[this](const QString& text, QClipboard::Mode mode) {
                     (mode == QClipboard::Selection ? primary : clipboard) = text;
                 },
                 [this](QClipboard::Mode mode) { model.paste(mode == QClipboard::Selection ? primary : clipboard); }},
                {},
        });
    }
};

// Plays a key script (key_script.h) on the model alone: typed text a character at a time,
// as key events that carry it.
void play(EditModel& model, const QString& script) {
    // A QVERIFY that fails in the lambda returns from the lambda only: the test counts as failed,
    // but the steps left in the script are still played.
    vellaro::test::playScript(script, [&model](const vellaro::test::ScriptStep& step) {
        switch (step.kind) {
            case vellaro::test::ScriptStep::Type:
                // One event for each UTF-16 unit, so a character outside the basic plane would
                // come as two events. With Key_unknown and no modifiers, the text is all the model
                // has to go by, and it must accept it.
                for (const QChar c : step.text) {
                    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                    QVERIFY(model.handleKey(&key));
                }
                break;
            case vellaro::test::ScriptStep::Commit: {
                // The event has no preedit text, only the commit: the end of a composition, with
                // nothing left pending in the field.
                QInputMethodEvent commit;
                commit.setCommitString(step.text);
                model.inputMethod(commit, true);
                break;
            }
            case vellaro::test::ScriptStep::Key: {
                // No text goes with these events, so the model has to know them by key and
                // modifiers. Whether it took the key is not checked here; the row's expected
                // result shows it.
                QKeyEvent key(QEvent::KeyPress, step.key, step.modifiers);
                model.handleKey(&key);
                break;
            }
        }
    });
}

}  // namespace

// Qt Test calls the private slots in the order they are declared. Before a slot it calls the one
// of the same name with _data, if there is one, and then runs the slot once for each row; a slot
// without one runs once.
class EditModelTest : public QObject {
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void undoSteps_data();
    void undoSteps();
    void lineKeysCopyWhatTheyCut();
    void keySelectionIsThePrimarySelection();
    void inputMethodSelectionKeepsTheText();
    void historyTextIsBounded();
    void historyKeepsEveryStepWithinItsMemory();
    void pastedTextIsHeldOnce();
    void longWordsStepInReach();
    void rulesOfTheQtVersion_data();
    void rulesOfTheQtVersion();
    void qtVersionRules_data();
    void qtVersionRules();
    void paragraphDirectionAsQtTakesIt();
};

// In the scripts C+ is Ctrl, S+ is Shift and CS+ both; quoted text is typed. Carets count UTF-16
// units, not characters, which matters in the rows with emoji and combining marks.
void EditModelTest::steps_data() {
    QTest::addColumn<QString>("initial");  // the caret at its end
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("selected");

    // The point and the comma go together, from 4 back to 2, and the number before them stays.
    QTest::newRow("Ctrl+Backspace takes a run of signs") << "77.,"
                                                         << "C+BS"
                                                         << "77" << 2 << "";
    // The first step goes from 0 to 1, before the dashes, the second over both of them to 3.
    QTest::newRow("a run of dashes is one word step") << "1--2"
                                                      << "Home C+Right C+Right"
                                                      << "1--2" << 3 << "";
    // From 4 the first step goes to 3, before the digit, the second over the three dots to 0.
    QTest::newRow("dots, then the number") << "...5"
                                           << "C+Left C+Left"
                                           << "...5" << 0 << "";
    // The stops are 1, before the point, 2, after it, and 4, before the minus: "5e" counts as one
    // word.
    QTest::newRow("Ctrl+Right stops at the signs of 1.5e-3") << "1.5e-3"
                                                             << "Home C+Right C+Right C+Right"
                                                             << "1.5e-3" << 4 << "";
    // Unlike the hyphens between digits above, the em dash does not stop the step: it goes from 0
    // to 3 at once.
    QTest::newRow("a dash between letters is part of the word")
            << QString::fromUtf16(u"a\u2014b") << "Home C+Right" << QString::fromUtf16(u"a\u2014b") << 3 << "";
    QTest::newRow("guillemets and ellipsis as one step") << QString::fromUtf16(u"\u00AB\u2026\u00BB") << "C+Left"
                                                         << QString::fromUtf16(u"\u00AB\u2026\u00BB") << 0 << "";
    // The text has four units. The first Left goes from 4 to 3, before the x; the second passes
    // both marks and their letter, from 3 to 0.
    QTest::newRow("a letter and its marks are one step")
            << QString::fromUtf16(u"e\u0301\u0323x") << "Left Left" << QString::fromUtf16(u"e\u0301\u0323x") << 0 << "";
    // Backspace works on less than a caret step does: the accent goes and the e stays. The next
    // row has Delete take letter and accent together.
    QTest::newRow("Backspace takes the last mark only") << QString::fromUtf16(u"e\u0301") << "BS"
                                                        << "e" << 1 << "";
    QTest::newRow("Delete takes the whole cluster") << QString::fromUtf16(u"e\u0301x") << "Home Del"
                                                    << "x" << 0 << "";
    // Each flag is two regional indicators of two units each, so four units. Left from 8 has to
    // stop at 4, between the flags, not at 6, inside the second one.
    QTest::newRow("a flag is one step") << QString::fromUtf16(u"\U0001F1FA\U0001F1E6\U0001F1E9\U0001F1EA") << "Left"
                                        << QString::fromUtf16(u"\U0001F1FA\U0001F1E6\U0001F1E9\U0001F1EA") << 4 << "";
    // Two units for the first emoji, one for the joiner and two for the second emoji: Right from 0
    // lands on 5, before the a.
    QTest::newRow("a joined emoji is one step") << QString::fromUtf16(u"\U0001F469\u200D\U0001F4BBa") << "Home Right"
                                                << QString::fromUtf16(u"\U0001F469\u200D\U0001F4BBa") << 5 << "";
    // A paragraph that starts right to left: Right goes back in the text, Left on.
    QTest::newRow("Right goes back in Hebrew") << QString::fromUtf16(u"\u05D0\u05D1\u05D2") << "Right"
                                               << QString::fromUtf16(u"\u05D0\u05D1\u05D2") << 2 << "";
    QTest::newRow("Shift+Left at the start selects in Arabic")
            << QString::fromUtf16(u"\u0645\u0631 12") << "Home S+Left S+Left" << QString::fromUtf16(u"\u0645\u0631 12")
            << 2 << QString::fromUtf16(u"\u0645\u0631");
    // The caret starts at 5. In a right-to-left paragraph Ctrl+Right goes towards the start of the
    // text, here to 3, where the number begins.
    QTest::newRow("Ctrl+Right goes back a word in Hebrew")
            << QString::fromUtf16(u"\u05D0\u05D1 12") << "C+Right" << QString::fromUtf16(u"\u05D0\u05D1 12") << 3 << "";
    // The typed letter leaves the caret at 1 and makes the paragraph right to left, so Right goes
    // back to 0. A direction kept from before the edit would move it to 2.
    QTest::newRow("Hebrew typed first turns the paragraph")
            << "12"
            << "Home '\u05D0' Right" << QString::fromUtf16(u"\u05D012") << 0 << "";
    // Digits do not settle the direction, so the search has to go on past all 200 to the Hebrew
    // letter at the end. Right then goes from 201 back to 200.
    QTest::newRow("Hebrew after 200 digits: right to left")
            << QString(200, QLatin1Char('1')) + QChar(0x05D0) << "Right"
            << QString(200, QLatin1Char('1')) + QChar(0x05D0) << 200 << "";
    // The X lies at index 100, in the middle of a long run of digits, where a scan that passes
    // over digits in blocks could miss it. Missed, the Hebrew letter at the end would decide and
    // turn the paragraph right to left.
    const QString capitalAmongDigits =
            QString(100, QLatin1Char('1')) + QStringLiteral("X") + QString(100, QLatin1Char('1')) + QChar(0x05D0);
    QTest::newRow("a capital among digits, Hebrew after: left to right")
            << capitalAmongDigits << "Home Right" << capitalAmongDigits << 1 << "";
    QTest::newRow("digits first, Hebrew after: right to left")
            << QString::fromUtf16(u"12 \u05D0") << "Home Left" << QString::fromUtf16(u"12 \u05D0") << 1 << "";
    // The selection is 0 to 2 with the caret at 2. Right only drops it and stays at 2; a move on
    // top of that would give 3.
    QTest::newRow("Right ends a selection at its end") << "abcd"
                                                       << "Home S+Right S+Right Right"
                                                       << "abcd" << 2 << "";
    // The mirror case: the selection is 2 to 4, and Left drops it at 2 and does not go on to 1.
    QTest::newRow("Left ends a selection at its start") << "abcd"
                                                        << "S+Left S+Left Left"
                                                        << "abcd" << 2 << "";
}

// The body for two tables, as undoSteps() calls it too. The rows count on setText() leaving the
// caret at the end of the text, which is why scripts that begin at the start open with Home.
void EditModelTest::steps() {
    QFETCH(QString, initial);
    QFETCH(QString, script);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, selected);

    Fixture fixture;
    fixture.model.setText(initial);
    play(fixture.model, script);
    QCOMPARE(fixture.model.text(), text);
    QCOMPARE(fixture.model.cursor(), cursor);
    QCOMPARE(fixture.model.selectedText(), selected);
}

// The columns have the names and types of those in steps_data(), because steps() fetches them by
// name from whichever table is running.
void EditModelTest::undoSteps_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("selected");

    // Left and Right bring the caret back to where it was, and still the 9 is a new step: undo
    // turns "ab79" into "ab7", not into "ab".
    QTest::newRow("a caret move starts a step") << "ab"
                                                << "'7' Left Right '9' C+Z"
                                                << "ab7" << 3 << "";
    QTest::newRow("typing is one step") << ""
                                        << "'123' C+Z"
                                        << "" << 0 << "";
    QTest::newRow("a run of Backspaces is one step") << "abcd"
                                                     << "BS BS BS C+Z"
                                                     << "abcd" << 4 << "";
    QTest::newRow("a run of Deletes is one step") << "abcd"
                                                  << "Home Del Del C+Z"
                                                  << "abcd" << 0 << "";
    // Typing gives "abc" and Backspace "ab". One undo brings back the c alone; had the two been
    // joined, it would give "a".
    QTest::newRow("a deletion after typing is a step of its own") << "a"
                                                                  << "'bc' BS C+Z"
                                                                  << "abc" << 3 << "";
    // The z replaces "bc" and gives "az". Removing the selection and typing the letter are undone
    // together, and the selection comes back with the caret at its start, 1.
    QTest::newRow("typing over a selection is one step") << "abc"
                                                         << "S+Left S+Left 'z' C+Z"
                                                         << "abc" << 1 << "bc";
    // The é comes as an input-method commit between typed letters. It must not split the step, so
    // one undo empties the field.
    QTest::newRow("dead-key letters stay in the typed step") << ""
                                                             << "'caf' ~\u00E9~ 's' C+Z"
                                                             << "" << 0 << "";
    // The paste makes "11" out of the typed "1"; undo takes the pasted character and leaves the
    // typed one.
    QTest::newRow("a paste is a step of its own") << ""
                                                  << "'1' C+A C+C End C+V C+Z"
                                                  << "1" << 1 << "";
    // Undoing the cut restores the 3 and its selection, with the caret at 2, where Shift+Left had
    // put it. The typed 3 itself is not undone.
    QTest::newRow("a cut is a step of its own") << "12"
                                                << "'3' S+Left C+X C+Z"
                                                << "123" << 2 << "3";
    // The two undos go from "ab79" to "ab7" and to "ab"; the redo puts back the older step first,
    // the 7, with the caret after it.
    QTest::newRow("redo after undo") << "ab"
                                     << "'7' Left Right '9' C+Z C+Z CS+Z"
                                     << "ab7" << 3 << "";
    QTest::newRow("Ctrl+A, Delete, undo selects it again") << "abc"
                                                           << "C+A Del C+Z"
                                                           << "abc" << 3 << "abc";
}

// Same body, other rows. A comparison that fails inside steps() is reported for the row of this
// test.
void EditModelTest::undoSteps() {
    steps();
}

void EditModelTest::lineKeysCopyWhatTheyCut() {
    Fixture fixture;
    fixture.model.setText(QStringLiteral("12345"));
    play(fixture.model, QStringLiteral("Home Right Right C+K"));
    QCOMPARE(fixture.model.text(), QStringLiteral("12"));
    QCOMPARE(fixture.clipboard, QStringLiteral("345"));
    play(fixture.model, QStringLiteral("C+U"));
    QCOMPARE(fixture.model.text(), QString());
    QCOMPARE(fixture.clipboard, QStringLiteral("12"));
    // Ctrl+Shift+Insert pastes the primary selection, Shift+Insert the clipboard.
    fixture.primary = QStringLiteral("p");
    // The field is empty after Ctrl+U, so the first key puts in "p" and the second adds the "12"
    // that Ctrl+U left on the clipboard. The other order of sources would give "12p".
    play(fixture.model, QStringLiteral("CS+Ins S+Ins"));
    QCOMPARE(fixture.model.text(), QStringLiteral("p12"));
    // Ctrl+Shift+Backspace takes the word back, or at the start the character ahead.
    play(fixture.model, QStringLiteral("CS+BS"));
    // "p12" is one word, so nothing is left of it.
    QCOMPARE(fixture.model.text(), QString());
    fixture.model.setText(QStringLiteral("ab"));
    play(fixture.model, QStringLiteral("Home CS+BS"));
    QCOMPARE(fixture.model.text(), QStringLiteral("b"));
}

void EditModelTest::keySelectionIsThePrimarySelection() {
    Fixture fixture;
    fixture.model.setText(QStringLiteral("12 345"));
    play(fixture.model, QStringLiteral("CS+Left"));
    QCOMPARE(fixture.primary, QStringLiteral("345"));
    play(fixture.model, QStringLiteral("C+A"));
    QCOMPARE(fixture.primary, QStringLiteral("12 345"));
    // After Ctrl+A the caret is at the end and the anchor at the start, so Shift+Home brings the
    // two together and selects nothing. A selection that becomes empty must leave the primary
    // selection as it was.
    play(fixture.model, QStringLiteral("S+Home"));
    QCOMPARE(fixture.primary, QStringLiteral("12 345"));
    // Selecting alone must not touch the clipboard; only a copy or a cut may write there.
    QCOMPARE(fixture.clipboard, QString());
}

// An input method that only moves the selection, as ibus does when the field gets the
// focus, keeps the text.
void EditModelTest::inputMethodSelectionKeepsTheText() {
    Fixture fixture;
    fixture.model.setText(QStringLiteral("12,5"));
    // Everything is selected first because a commit replaces the selection: a model that took the
    // events below for a commit of empty text would lose the whole text, and the test would see
    // it.
    fixture.model.selectAll();
    // The attribute selects four units from 0, which is all of "12,5"; the event has neither
    // preedit nor commit text.
    QInputMethodEvent select(QString(), {{QInputMethodEvent::Selection, 0, 4, {}}});
    fixture.model.inputMethod(select, false);
    QCOMPARE(fixture.model.text(), QStringLiteral("12,5"));
    QCOMPARE(fixture.model.selectedText(), QStringLiteral("12,5"));
    // An event with nothing in it, not even an attribute, must change nothing either.
    QInputMethodEvent none;
    fixture.model.inputMethod(none, false);
    QCOMPARE(fixture.model.text(), QStringLiteral("12,5"));
    // Neither event may leave an undo step, and setText() leaves none to take back.
    QVERIFY(!fixture.model.isUndoAvailable());
}

// Pasted texts of 10^7 characters: the history holds at most its budget, the oldest steps
// go, the newest still undo and redo exactly.
void EditModelTest::historyTextIsBounded() {
    Fixture fixture;
    EditModel& model = fixture.model;
    QStringList pasted;
    // Each text repeats a digit of its own, so the comparisons below notice a piece that is lost,
    // doubled or out of order.
    for (int i = 0; i < 8; ++i) {
        pasted << QString(10'000'000, QChar(u'0' + char16_t(i)));
        model.paste(pasted.back());
        // Checked after each paste: the history has to be trimmed as it grows, not at some later
        // time.
        QVERIFY(model.historyMemory() <= vellaro::ui::HistoryMemoryBudget);
    }
    QCOMPARE(model.text(), pasted.join(QString()));
    int undone = 0;
    while (model.isUndoAvailable()) {
        model.undo();
        ++undone;
        // An undo has to take whole steps off the end, so what is left is at each point a
        // beginning of the full text.
        QVERIFY(pasted.join(QString()).startsWith(model.text()));
    }
    // As many of these texts, 20 MB each, as the budget holds, and only the oldest went:
    // trimmed to seven eighths of it, one more would not fit.
    const qsizetype step = 10'000'000 * qsizetype(sizeof(QChar));
    QVERIFY(undone * step <= qsizetype(vellaro::ui::HistoryMemoryBudget));
    // Were the budget 100 MB, four undone texts would pass, as 5 × 20 = 100 is over 87.5, and
    // three would fail, as 4 × 20 = 80 is not. The eight texts limit the budget this test can
    // serve: with all of them undone the left side is 180 MB, which must still be over seven
    // eighths of it. A much larger budget needs more texts.
    QVERIFY((undone + 1) * step > qsizetype(vellaro::ui::HistoryMemoryBudget / 8 * 7));
    // Trimming takes away the way back, not the text: the pastes whose steps are gone stay in the
    // field.
    QCOMPARE(model.text(), pasted.mid(0, 8 - undone).join(QString()));
    while (model.isRedoAvailable()) {
        model.redo();
    }
    QCOMPARE(model.text(), pasted.join(QString()));

    // A single step over the budget stays, alone: it is the step an undo takes back.
    const QString huge(int(vellaro::ui::HistoryMemoryBudget / sizeof(QChar)) + 1000, QLatin1Char('x'));
    // The pasted text has 1000 characters more than would fill the budget. It goes into an emptied
    // field, so undoing that one step must leave nothing.
    model.setText(QString());
    model.paste(huge);
    QVERIFY(model.isUndoAvailable());
    model.undo();
    QVERIFY(model.text().isEmpty());
    model.redo();
    QCOMPARE(model.text().size(), huge.size());
}

// Thirty thousand small steps cost little memory: every one of them stays to be taken back,
// however many records they make.
void EditModelTest::historyKeepsEveryStepWithinItsMemory() {
    Fixture fixture;
    EditModel& model = fixture.model;
    // Each character typed at the start is a step of its own: Home moves the caret.
    for (int i = 0; i < 30'000; ++i) {
        // After each 7 the caret is at 1 and Home takes it to 0, which ends the step. In the first
        // round Home has nowhere to go, but there is no earlier step to join either.
        play(model, QStringLiteral("Home '7'"));
    }
    QVERIFY(model.historyMemory() <= vellaro::ui::HistoryMemoryBudget);
    int undone = 0;
    while (model.isUndoAvailable()) {
        model.undo();
        ++undone;
    }
    // The count must be exact: fewer would mean that steps were merged or dropped.
    QCOMPARE(undone, 30'000);
    QVERIFY(model.text().isEmpty());
}

// A text pasted into an empty field is held once, by the field and by its undo records,
// through undo and redo: a paste of 10^7 characters costs 20 MB, not 40.
void EditModelTest::pastedTextIsHeldOnce() {
    Fixture fixture;
    EditModel& model = fixture.model;
    const QString pasted(10'000'000, QLatin1Char('7'));
    model.paste(pasted);
    // QString shares its characters between copies until one is changed, so equal addresses mean
    // one buffer. The local string keeps that buffer alive throughout, so no other text can come
    // to lie at its address.
    QVERIFY(model.text().constData() == pasted.constData());
    model.undo();
    QVERIFY(model.text().isEmpty());
    model.redo();
    // Redo has to hand the recorded string itself to the empty field; inserting its characters
    // into another string would make a second buffer.
    QVERIFY(model.text().constData() == pasted.constData());
    // Now the deletion step holds the whole text. It must take over the field's buffer, so that
    // the undo below can give the same one back.
    play(model, QStringLiteral("C+A Del"));
    QVERIFY(model.text().isEmpty());
    model.undo();
    QVERIFY(model.text().constData() == pasted.constData());
    QCOMPARE(model.text(), pasted);
}

// A word step in a word longer than the text around the caret that is laid out looks
// further, up to its widest reach; never past the word.
void EditModelTest::longWordsStepInReach() {
    Fixture fixture;
    // The word has 60,001 characters and starts at 3. The "ab " before it tells a stop at the
    // word's start from a run to the start of the text.
    const QString word = QStringLiteral("1") + QString(60'000, QLatin1Char('0'));
    fixture.model.setText(QStringLiteral("ab ") + word);
    // From 60,004, the end, to 3 in one step, and back again with Ctrl+Right.
    play(fixture.model, QStringLiteral("C+Left"));
    QCOMPARE(fixture.model.cursor(), 3);
    play(fixture.model, QStringLiteral("C+Right"));
    QCOMPARE(fixture.model.cursor(), 3 + word.size());
}

// Which Qt has which rule, read from the version text qVersion() gives.
void EditModelTest::rulesOfTheQtVersion_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("newRules");  // those of Qt 6.8
    QTest::addColumn<int>("paletteRoles");

    QTest::newRow("Debian 12") << "6.4.2" << false << 21;
    QTest::newRow("6.5") << "6.5.3" << false << 21;
    // The accent role came with Qt 6.6, the other rules with 6.8. The rows for 6.6 and 6.7 have
    // the one without the others, so the two limits cannot be folded into one.
    QTest::newRow("the accent") << "6.6.0" << false << 22;
    QTest::newRow("6.7") << "6.7.3" << false << 22;
    QTest::newRow("Debian 13") << "6.8.2" << true << 22;
    // The minor version has to be read as the number ten: as a single digit or as the decimal 6.1
    // it would come before 6.8.
    QTest::newRow("two-digit minor, not 6.1") << "6.10.1" << true << 22;
    QTest::newRow("no patch") << "6.9" << true << 22;
    // A minor of 0 is below 8, yet the major decides first. The Qt 5 row is the opposite case: its
    // 15 is above 8 but must not count.
    QTest::newRow("a later major") << "7.0.0" << true << 22;
    // This row and the next two give no major and minor to read; the rules then fall back to the
    // oldest ones, with no error.
    QTest::newRow("empty: the oldest") << "" << false << 21;
    QTest::newRow("not a version: the oldest") << "six" << false << 21;
    QTest::newRow("no minor: the oldest") << "6" << false << 21;
    QTest::newRow("Qt 5: the oldest") << "5.15.8" << false << 21;
}

void EditModelTest::rulesOfTheQtVersion() {
    QFETCH(QString, version);
    QFETCH(bool, newRules);
    QFETCH(int, paletteRoles);

    // The Latin-1 bytes are a temporary that lives to the end of this statement, so of() has to
    // finish reading them before it returns, and the rules must keep no pointer to them.
    const QtRules rules = QtRules::of(version.toLatin1().constData());
    QCOMPARE(rules.wordDeletionTakesSelection, newRules);
    // The one flag that names the old behaviour, so it is expected the other way round.
    QCOMPARE(rules.objectReplacementShownBlank, !newRules);
    QCOMPARE(rules.lineThroughAttribute, newRules);
    QCOMPARE(rules.selectAllTellsCaretAfterSelection, newRules);
    QCOMPARE(rules.paletteRoles, paletteRoles);
    QCOMPARE(QtRules::running().wordDeletionTakesSelection, QtRules::of(qVersion()).wordDeletionTakesSelection);
}

// The line edit's rules that changed, under each Qt's, whichever Qt the test runs with.
void EditModelTest::qtVersionRules_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("initial");  // the caret at its end
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");

    // "ef" selected from the end: 6.4 steps a word back from the caret and deletes from the
    // anchor, 6.8 deletes the selection.
    QTest::newRow("6.4 Ctrl+Backspace over a selection") << "6.4.2"
                                                         << "abc def"
                                                         << "S+Left S+Left C+BS"
                                                         << "abc " << 4;
    // The caret is at 5 with "ef" selected, and only that goes. In the 6.4 row the step back goes
    // on to 4 and takes "def".
    QTest::newRow("6.8 Ctrl+Backspace over a selection") << "6.8.2"
                                                         << "abc def"
                                                         << "S+Left S+Left C+BS"
                                                         << "abc d" << 5;
    // The a is selected and the caret is at 1. The word step goes on to 4 and the deletion runs
    // from the anchor at 0, so "abc " goes.
    QTest::newRow("6.4 Ctrl+Delete over a selection") << "6.4.2"
                                                      << "abc def"
                                                      << "Home S+Right C+Del"
                                                      << "def" << 0;
    QTest::newRow("6.8 Ctrl+Delete over a selection") << "6.8.2"
                                                      << "abc def"
                                                      << "Home S+Right C+Del"
                                                      << "bc def" << 0;
    // A word step that ends on the anchor leaves nothing selected: 6.4 deletes the character
    // ahead.
    QTest::newRow("6.4 Ctrl+Delete back to the anchor") << "6.4.2"
                                                        << "abc def"
                                                        << "Home C+Right CS+Left C+Del"
                                                        << "abc ef" << 4;
    // Ctrl+Right puts the anchor at 4 and Ctrl+Shift+Left the caret at 0, so "abc " is selected
    // and deleted. Under 6.4 the step ahead ends on that anchor, and the d after it goes instead.
    QTest::newRow("6.8 Ctrl+Delete back to the anchor") << "6.8.2"
                                                        << "abc def"
                                                        << "Home C+Right CS+Left C+Del"
                                                        << "def" << 0;
    // Without a selection both take the word.
    QTest::newRow("6.4 Ctrl+Backspace") << "6.4.2"
                                        << "abc def"
                                        << "C+BS"
                                        << "abc " << 4;
    QTest::newRow("6.8 Ctrl+Backspace") << "6.8.2"
                                        << "abc def"
                                        << "C+BS"
                                        << "abc " << 4;
    // The step ahead runs to the start of the next word, so the blank after "abc" goes with it.
    QTest::newRow("6.8 Ctrl+Delete") << "6.8.2"
                                     << "abc def"
                                     << "Home C+Del"
                                     << "def" << 0;
}

void EditModelTest::qtVersionRules() {
    QFETCH(QString, version);
    QFETCH(QString, initial);
    QFETCH(QString, script);
    QFETCH(QString, text);
    QFETCH(int, cursor);

    const QtRules rules = QtRules::of(version.toLatin1().constData());
    Fixture fixture(rules);
    fixture.model.setText(initial);
    play(fixture.model, script);
    QCOMPARE(fixture.model.text(), text);
    QCOMPARE(fixture.model.cursor(), cursor);

    // U+FFFC among controls: a blank before 6.8, itself from then on; controls stay blanks.
    const QChar object(QChar::ObjectReplacementCharacter);
    // displayed() is given the rules and needs no model, so these checks run under the version of
    // each row, old and new.
    QCOMPARE(EditModel::displayed(object, rules), rules.objectReplacementShownBlank ? QChar(u' ') : object);
    QCOMPARE(EditModel::displayed(QChar(u'\u0007'), rules), QChar(u' '));
    QCOMPARE(EditModel::displayed(QChar::ParagraphSeparator, rules), QChar(u' '));
    // The tab is a control character too, but it is passed on as it is.
    QCOMPARE(EditModel::displayed(QChar(u'\t'), rules), QChar(u'\t'));
}

// A paragraph's direction by both of Qt's rules, against Qt on seeded texts of strong and
// weak characters, isolates, marks, halves of surrogate pairs and runs of digits (which the
// scan passes over sixteen at a time); and kept through edits as a new scan finds it.
void EditModelTest::paragraphDirectionAsQtTakesIt() {
    using vellaro::ui::DirectionRule;
    using vellaro::ui::ParagraphDirection;
    // The halves U+D802 and U+DD00 are no letters apart, but drawn in this order side by side they
    // make U+10900, a right-to-left letter, the same as the whole one in the list. The last piece
    // has twenty digits, so a block of sixteen leaves four over.
    const QString pieces[] = {
            QStringLiteral("a"),
            QStringLiteral("1"),
            QStringLiteral(" -"),
            QStringLiteral("\u05D0"),
            QStringLiteral("\u0627"),
            QStringLiteral("\u2066"),
            QStringLiteral("\u2067"),
            QStringLiteral("\u2068"),
            QStringLiteral("\u2069"),
            QStringLiteral("\u200F"),
            QStringLiteral("\u200E"),
            QString(QChar(0xD802)),
            QString(QChar(0xDD00)),
            QString::fromUtf16(u"\U00010900"),
            QString::fromUtf16(u"\U0001D400"),
            QStringLiteral("12345678901234567890"),
    };
    // bounded() stays below its limit: 12 gives up to eleven pieces, 4 up to three, and either may
    // give an empty text.
    const auto randomText = [&](QRandomGenerator& random, int most) {
        QString text;
        for (int i = random.bounded(most); i > 0; --i) {
            text += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
        }
        return text;
    };
    int differences = 0;
    for (quint32 seed = 1; seed <= 3000; ++seed) {
        QRandomGenerator random(seed);
        QString text = randomText(random, 12);
        const Qt::LayoutDirection laidOut = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        QTextDocument document;
        // None of the pieces holds a line break, so the document has one block and its direction
        // is that of the whole text.
        document.setPlainText(text);
        if (vellaro::ui::paragraphDirection(text, DirectionRule::Layout) != laidOut ||
            vellaro::ui::paragraphDirection(text, DirectionRule::Block) != document.firstBlock().textDirection()) {
            ++differences;
            qWarning("seed %u: %s", seed, qPrintable(text.toUtf8().toHex(' ')));
        }
        // Even seeds follow the Layout rule, odd ones the Block rule, so each gets half of the
        // edit runs.
        ParagraphDirection kept(seed % 2 == 0 ? DirectionRule::Layout : DirectionRule::Block);
        // This first call gives the object a result to keep; without it the edits would have
        // nothing to put out of date.
        kept.of(text);
        for (int edit = 0; edit < 8; ++edit) {
            // The place may be any from 0 to the size itself, so edits at both ends and in an
            // empty text occur.
            const int at = random.bounded(static_cast<int>(text.size()) + 1);
            if (random.bounded(2) == 0) {
                text.insert(at, randomText(random, 4));
            } else {
                // Up to three units go, fewer near the end, where QString stops at what there is.
                // A cut may fall inside a surrogate pair and leave half a letter.
                text.remove(at, random.bounded(4));
            }
            // The object has to hear of each edit, with the first place that changed, before it is
            // asked again. Text before that place is the same as at the last answer.
            kept.edited(at);
            // The new object scans with nothing remembered. The kept one lives through all eight
            // edits, so something out of date that it carries along can still show up at a later
            // one.
            if (kept.of(text) !=
                ParagraphDirection(seed % 2 == 0 ? DirectionRule::Layout : DirectionRule::Block).of(text)) {
                ++differences;
                qWarning("seed %u, edit %d: %s", seed, edit, qPrintable(text.toUtf8().toHex(' ')));
            }
        }
    }
    // Differences are counted and the run goes on, so one run names each seed that fails.
    QCOMPARE(differences, 0);
}

// Makes the application object before the tests run. The standard keys come from the platform
// theme, which is loaded with that object.
QTEST_MAIN(EditModelTest)
#include "tst_editmodel.moc"
