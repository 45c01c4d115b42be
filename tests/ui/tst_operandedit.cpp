// The operand field on its own: editing with keys and mouse as in a line edit, texts of
// millions of characters held exactly, only the visible part drawn, and what a screen
// reader finds.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QtPlugin>

#include "HistoryBudget.h"
#include "OperandEdit.h"
#include "key_script.h"
#include "pictures.h"
#include "wait_until.h"

// A statically linked plugin reaches Qt only when the program imports it. Without this line the
// plugin's class is neither referenced nor registered here.
Q_IMPORT_PLUGIN(SchemeThemePlugin)

using vellaro::test::picture;
using vellaro::test::play;
using vellaro::ui::OperandEdit;

namespace {

// The process's resident memory, from /proc.
qint64 residentBytes() {
    // Linux only: where this file cannot be opened, or has no VmRSS line, the result is -1, which
    // the caller must rule out before subtracting.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // The prefix is 6 characters long and the kernel gives the figure in kB: "VmRSS:
            // 20480 kB" leaves "20480 kB", then 20480, and the result is 20971520 bytes.
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
        }
    }
    return -1;
}

// Zeros with a digit from 1 to 9 at every seventh place: 1000000 8000000 6000000 4000000 and so
// on, the whole pattern repeating after 63 characters. A piece lost, doubled or moved by anything
// but a multiple of 63 therefore shows in a comparison, which a run of one digit would hide.
QString digits(qsizetype count) {
    QString text(count, QLatin1Char('0'));
    for (qsizetype i = 0; i < count; i += 7) {
        text[i] = QChar(u'1' + char16_t(i % 9));
    }
    return text;
}

}  // namespace

// QTest runs init() before and cleanup() after each test function, and for each row of its data,
// so no row sees the text, selection or undo history another row left in field_.
class OperandEditTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void editingKeys_data();
    void editingKeys();
    void longTextsStayWhole_data();
    void longTextsStayWhole();
    void undoHistoryStaysBounded();
    void drawsOnlyWhatShows_data();
    void drawsOnlyWhatShows();
    void rightToLeftCaretInView_data();
    void rightToLeftCaretInView();
    void mouseSelection();
    void dropInsertsText();
    void dropLeavesTheFocus();
    void newTextShowsFromItsStart_data();
    void newTextShowsFromItsStart();
    void inputMethodComposes();
    void screenReader();

private:
    // Made in init() and destroyed in cleanup(), a top-level window without a parent. Tests that
    // need a second field or a surrounding window make their own.
    std::unique_ptr<OperandEdit> field_;
};

// The order matters: a window must be shown before it can become active, and focus inside an
// inactive window is not yet the application's focus. If a wait fails, QTest skips the test
// function for that row.
void OperandEditTest::init() {
    field_ = std::make_unique<OperandEdit>();
    // 105 pixels is narrow on purpose: the long texts below have to scroll, while "12 345" is
    // expected to fit whole.
    field_->setGeometry(100, 100, 105, 40);
    field_->show();
    QVERIFY(QTest::qWaitForWindowExposed(field_.get()));
    field_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(field_.get()));
    field_->setFocus();
    // The clipboard outlives the field, so a paste could otherwise bring in what an earlier row
    // copied.
    QGuiApplication::clipboard()->clear();
}

// Runs after a failed test too, since a failing check just returns from the test function.
void OperandEditTest::cleanup() {
    field_.reset();
}

// In the scripts, keys are parted by blanks and typed text stands in single quotes; S+, C+ and CS+
// stand for Shift, Ctrl and both. Cursor positions count UTF-16 units, not visible characters.
void OperandEditTest::editingKeys_data() {
    QTest::addColumn<QString>("initial");  // the caret at its end
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("selected");

    const QString pair = QString::fromUtf16(u"\U0001F600");
    QTest::newRow("typing") << ""
                            << "'12.5'"
                            << "12.5" << 4 << "";
    QTest::newRow("Home, then typing") << "abc"
                                       << "Home 'x'"
                                       << "xabc" << 1 << "";
    QTest::newRow("Left, Backspace") << "abc"
                                     << "Left BS"
                                     << "ac" << 1 << "";
    QTest::newRow("Delete at the start") << "abc"
                                         << "Home Del"
                                         << "bc" << 0 << "";
    // The caret is the end that moves: from 3 it goes to 1, and the selection covers 1 to 3.
    QTest::newRow("Shift+Left selects") << "abc"
                                        << "S+Left S+Left"
                                        << "abc" << 1 << "bc";
    QTest::newRow("typing replaces the selection") << "abc"
                                                   << "S+Home 'z'"
                                                   << "z" << 1 << "";
    // The selection is 0 to 2 with the caret at 2. Right drops the selection and stays at 2 rather
    // than stepping on to 3; the next row is the mirror case, staying at 2 rather than going to 1.
    QTest::newRow("Right ends a selection at its end") << "abcd"
                                                       << "Home S+Right S+Right Right"
                                                       << "abcd" << 2 << "";
    QTest::newRow("Left ends a selection at its start") << "abcd"
                                                        << "S+Left S+Left Left"
                                                        << "abcd" << 2 << "";
    QTest::newRow("Ctrl+Left to the word's start") << "12 345"
                                                   << "C+Left"
                                                   << "12 345" << 3 << "";
    QTest::newRow("Ctrl+Left twice") << "12 345"
                                     << "C+Left C+Left"
                                     << "12 345" << 0 << "";
    // The step goes past the blank to the start of "345", position 3, not to the end of "12" at 2.
    QTest::newRow("Ctrl+Right to the next word") << "12 345"
                                                 << "Home C+Right"
                                                 << "12 345" << 3 << "";
    QTest::newRow("Ctrl+Shift+Left selects a word") << "12 345"
                                                    << "CS+Left"
                                                    << "12 345" << 3 << "345";
    QTest::newRow("Ctrl+Backspace deletes a word") << "12 345"
                                                   << "C+BS"
                                                   << "12 " << 3 << "";
    QTest::newRow("Ctrl+A, Delete") << "12 345"
                                    << "C+A Del"
                                    << "" << 0 << "";
    // Three typed characters make one undo step, so a single Ctrl+Z empties the field.
    QTest::newRow("typing undoes at once") << ""
                                           << "'123' C+Z"
                                           << "" << 0 << "";
    QTest::newRow("undo, redo") << ""
                                << "'123' C+Z CS+Z"
                                << "123" << 3 << "";
    // Undo restores the selection along with the text: the caret is back at 3 and "abc" is
    // selected again, as before the Backspace.
    QTest::newRow("undo brings a deletion back") << "abc"
                                                 << "C+A BS C+Z"
                                                 << "abc" << 3 << "abc";
    const QString pairInside = "a" + pair + "b";
    // The text has 4 units: a, the two halves of the pair, b. The caret goes from 4 to 3 and then
    // to 1; position 2 would lie inside the pair.
    QTest::newRow("a surrogate pair is one step") << pairInside << "Left Left" << pairInside << 1 << "";
    QTest::newRow("Backspace takes a whole pair") << "a" + pair << "BS"
                                                  << "a" << 1 << "";
    QTest::newRow("cut and paste") << "abc"
                                   << "S+Left C+X Home C+V"
                                   << "cab" << 1 << "";
    // End drops the selection first. Without it the paste would replace the selected "ab" with
    // itself and the text would stay "ab".
    QTest::newRow("copy and paste") << "ab"
                                    << "C+A C+C End C+V"
                                    << "abab" << 4 << "";
    QTest::newRow("Enter does nothing") << "12"
                                        << "Return"
                                        << "12" << 2 << "";
}

void OperandEditTest::editingKeys() {
    QFETCH(QString, initial);
    QFETCH(QString, script);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, selected);

    // The rows count on the caret standing at the end after setText(): "Left Backspace" on "abc"
    // goes from 3 to 2 and takes the b.
    field_->setText(initial);
    play(field_.get(), script);

    QCOMPARE(field_->text(), text);
    QCOMPARE(field_->cursorPosition(), cursor);
    QCOMPARE(field_->selectedText(), selected);
}

// Both digit rows are far beyond the 32767 characters a QLineEdit takes by default, so a limit of
// that kind would show as a cut text.
void OperandEditTest::longTextsStayWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("10^6 digits") << digits(1'000'000);
    QTest::newRow("10^7 digits") << digits(10'000'000);
    // Seven units come before the digits: a right-to-left mark, a Hebrew letter, a blank, a
    // surrogate pair, a combining accent and a tab. Each must come through the paste unchanged,
    // neither dropped, replaced by a blank nor normalised.
    QString mixed = QString::fromUtf16(u"\u200F\u05D0 \U0001F600\u0301\t") + digits(1'000'000) + QStringLiteral(" end");
    QTest::newRow("10^6 mixed, right-to-left and blanks") << mixed;
}

void OperandEditTest::longTextsStayWhole() {
    QFETCH(QString, text);
    // The text goes in by way of the clipboard and Ctrl+V, so the paste is under test as well, not
    // just setText().
    QGuiApplication::clipboard()->setText(text);

    play(field_.get(), QStringLiteral("C+V"));
    QCOMPARE(field_->text(), text);
    QCOMPARE(field_->cursorPosition(), text.size());

    // Typed over, then undone: the whole text comes back, character for character.
    play(field_.get(), QStringLiteral("C+A '5'"));
    QCOMPARE(field_->text(), QStringLiteral("5"));
    // Typing over a selection removes the old text and inserts the 5. One Ctrl+Z has to take back
    // both.
    play(field_.get(), QStringLiteral("C+Z"));
    QCOMPARE(field_->text(), text);

    // Edits at either end leave the rest as it was.
    play(field_.get(), QStringLiteral("End '9' Home Del"));
    // One digit is added at the end and the first character removed: "100" would become "009".
    QCOMPARE(field_->text(), text.mid(1) + QLatin1Char('9'));
}

// Twenty pastes of 10^7 characters, each selected and deleted: the history shares the
// pasted and the deleted text and keeps only its budget of the oldest, so the memory stays
// near one text's worth, and the last steps still undo and redo.
void OperandEditTest::undoHistoryStaysBounded() {
    const qint64 before = residentBytes();
    // residentBytes() gives -1 when it finds no figure, and a growth measured from that would mean
    // nothing.
    QVERIFY(before > 0);
    QString text;
    for (int i = 0; i < 20; ++i) {
        // A text of its own each time, as another program's clipboard gives it.
        text = digits(10'000'000);
        // Position 1 holds a 0 in digits(), so this makes neighbouring rounds differ. The last
        // round, i = 19, puts a 9 there, and the undo below can be told from one that brings back
        // the round before.
        text[1] = QChar(u'0' + char16_t(i % 10));
        QGuiApplication::clipboard()->setText(text);
        play(field_.get(), QStringLiteral("C+V C+A Del"));
        QVERIFY(field_->text().isEmpty());
    }
    // Lets go of the clipboard's hold on the last text before measuring. The local variable still
    // holds it, so one text of about 20 MB stays in the figure.
    QGuiApplication::clipboard()->clear();
    const qint64 growth = residentBytes() - before;
    qInfo("resident memory after 20 pastes and deletes of 10^7 characters: %lld MB more", growth >> 20);
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer holds freed memory back for a while: there the budget alone
    // is checked.
    QVERIFY2(growth < (160 << 20), qPrintable(QString::number(growth >> 20) + QStringLiteral(" MB")));
#endif
    QVERIFY(field_->model().historyMemory() <= vellaro::ui::HistoryMemoryBudget);

    // The last two steps are the paste and the deletion of the final text. The first undo brings
    // the deleted text back, the second takes the paste away.
    play(field_.get(), QStringLiteral("C+Z"));
    QCOMPARE(field_->text(), text);
    play(field_.get(), QStringLiteral("C+Z"));
    QVERIFY(field_->text().isEmpty());
    play(field_.get(), QStringLiteral("CS+Z CS+Z"));
    QVERIFY(field_->text().isEmpty());
    // The field is empty before the paste and after the deletion alike, so the text cannot show
    // whether the two redos ran. That nothing is left to redo does.
    QVERIFY(!field_->isRedoAvailable());
}

void OperandEditTest::drawsOnlyWhatShows_data() {
    QTest::addColumn<QString>("text");
    // The closing 12345 makes the end of the text unlike its middle, so a view scrolled to the
    // wrong place gives another picture.
    QTest::newRow("10^6 digits") << digits(1'000'000) + QStringLiteral("12345");
    QTest::newRow("10^6 letters") << QString(1'000'000, QLatin1Char('w')) + QStringLiteral("xyz");
    // Each repeat is 4 units, a surrogate pair, a letter and its combining accent: 1,200,000 units
    // and the z. A cut at an arbitrary unit could split a pair or part an accent from its letter.
    QTest::newRow("pairs and marks") << QString::fromUtf16(u"\U0001F600e\u0301").repeated(300'000) +
                                                QStringLiteral("z");
}

void OperandEditTest::drawsOnlyWhatShows() {
    QFETCH(QString, text);
    field_->clearFocus();  // no caret in the pictures
    OperandEdit tail;
    // The same size gives both fields the same room for text; otherwise the pictures could not be
    // compared.
    tail.resize(field_->size());

    // Scrolled to the caret at the end: the picture of the end of the text alone.
    field_->setText(text);
    QVERIFY(text.size() - field_->firstVisible() <= field_->displayedLimit());
    QVERIFY(field_->displayedLength() <= field_->displayedLimit() + 1);  // + 1: a pair is never split
    // The second field holds just the stretch that may be displayed. Equal pictures mean that
    // shortening the text for display changed nothing visible.
    tail.setText(text.right(field_->displayedLimit()));
    QCOMPARE(picture(field_.get()), picture(&tail));

    // And at the start: the picture of its beginning alone.
    field_->setCursorPosition(0);
    QCOMPARE(field_->firstVisible(), 0);
    QVERIFY(field_->displayedLength() <= field_->displayedLimit() + 1);
    tail.setText(text.left(field_->displayedLimit()));
    // setText() leaves the caret at the end, which would scroll this field to its end while the
    // other shows its start.
    tail.setCursorPosition(0);
    QCOMPARE(picture(field_.get()), picture(&tail));
}

void OperandEditTest::rightToLeftCaretInView_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("cursor");
    // Five units a word with its blank, 300 in all. The Arabic below has nine a group: five
    // letters, a blank, two digits, a blank.
    const QString hebrew = QString::fromUtf16(u"\u05D0\u05D1\u05D2\u05D3 ").repeated(60);
    const QString arabic = QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627 12 ").repeated(40);
    QTest::newRow("Hebrew, Home") << hebrew << "Home" << 0;
    QTest::newRow("Hebrew, End") << hebrew << "Home End" << int(hebrew.size());
    // Left goes forward in a right-to-left text: two word steps of 5 units each lead from 0 to 10.
    QTest::newRow("Hebrew, a word in") << hebrew << "Home C+Left C+Left" << 10;
    QTest::newRow("Hebrew, a letter in") << hebrew << "Home Left Left" << 2;
    QTest::newRow("Hebrew, back from the end") << hebrew << "Right Right Right" << int(hebrew.size()) - 3;
    QTest::newRow("Arabic among digits, Home") << arabic << "Home" << 0;
    // Six steps pass the five letters and the blank, the seventh passes the 1, so the caret stands
    // between the digits 1 and 2.
    QTest::newRow("Arabic among digits, into the digits") << arabic << "Home Left Left Left Left Left Left Left" << 7;
}

// A right-to-left text wider than the field: wherever the caret goes, it is in view, and
// Right moves it to the right on the screen, back in the text.
void OperandEditTest::rightToLeftCaretInView() {
    QFETCH(QString, text);
    QFETCH(QString, script);
    QFETCH(int, cursor);
    field_->setText(text);
    play(field_.get(), script);
    QCOMPARE(field_->cursorPosition(), cursor);
    const QRect caret = field_->cursorRect();
    QVERIFY(!caret.isNull());
    QVERIFY2(field_->rect().contains(caret.center()), qPrintable(QString::number(caret.center().x())));

    // Just for a caret with a letter before it in the text. Digits run left to right even inside
    // Arabic, so Right may not mean back there. Two rows get this far: "a letter in", from 2 to 1,
    // and "back from the end", from 297 to 296.
    if (cursor > 0 && text[cursor - 1] != QLatin1Char(' ') && !text[cursor - 1].isDigit()) {
        const int before = caret.center().x();
        play(field_.get(), QStringLiteral("Right"));
        QCOMPARE(field_->cursorPosition(), cursor - 1);
        QVERIFY(field_->cursorRect().center().x() > before);
    }
}

void OperandEditTest::mouseSelection() {
    field_->setText(QStringLiteral("12 345"));
    const QRect first = field_->characterRect(0);
    const QRect last = field_->characterRect(5);
    QVERIFY(!first.isNull() && !last.isNull());

    // One pixel inside the left edge of the first character is nearer to its start than to its
    // end, so the caret goes to 0, not 1.
    QTest::mouseClick(field_.get(), Qt::LeftButton, {}, QPoint(first.left() + 1, first.center().y()));
    QCOMPARE(field_->cursorPosition(), 0);
    // A click beyond the last character puts the caret at the end of the text.
    QTest::mouseClick(field_.get(), Qt::LeftButton, {}, QPoint(field_->width() - 4, first.center().y()));
    QCOMPARE(field_->cursorPosition(), 6);

    // Shift+click selects up to the click.
    QTest::mouseClick(field_.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(first.left(), first.center().y()));
    // The caret stood at 6 from the click before; that end stays put and the click at the first
    // character moves the other to 0.
    QCOMPARE(field_->selectedText(), QStringLiteral("12 345"));

    // A double click selects the word under the pointer.
    QTest::mouseDClick(field_.get(), Qt::LeftButton, {}, last.center());
    QCOMPARE(field_->selectedText(), QStringLiteral("345"));

    // Dragging selects what it passes over.
    QTest::mousePress(field_.get(), Qt::LeftButton, {}, QPoint(first.left(), first.center().y()));
    // The left edge of character 2, the blank, is the boundary at position 2, so the drag covers 0
    // to 2. The two pixels down keep the point inside the character's rectangle.
    QTest::mouseMove(field_.get(), field_->characterRect(2).topLeft() + QPoint(0, 2));
    QTest::mouseRelease(field_.get(), Qt::LeftButton, {}, field_->characterRect(2).topLeft() + QPoint(0, 2));
    QCOMPARE(field_->selectedText(), QStringLiteral("12"));
}

void OperandEditTest::dropInsertsText() {
    field_->setText(QStringLiteral("12"));
    // The left edge of the 2 is position 1, so the dropped 34 lands between the two digits and
    // gives 1342.
    const QPoint between = field_->characterRect(1).topLeft() + QPoint(0, 2);
    // The events keep a pointer to this object, so it has to outlive both of them.
    QMimeData data;
    data.setText(QStringLiteral("34"));
    // Sent straight to the field without a real drag, in the order a drag has: a widget that does
    // not accept the enter event is not offered the drop.
    QDragEnterEvent enter(between, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(field_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(between, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(field_.get(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(field_->text(), QStringLiteral("1342"));
}

// A drop puts the text in and leaves the focus where it was, as the line edit does: the
// user drags from elsewhere while typing in another control.
void OperandEditTest::dropLeavesTheFocus() {
    QWidget window;
    auto* typing = new QLineEdit(&window);
    auto* line = new QLineEdit(&window);
    auto* field = new OperandEdit(&window);
    line->move(0, 40);
    field->move(0, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The line edit goes first as the reference: the same steps and checks have to hold for Qt's
    // own control and for the field.
    for (QWidget* target : {static_cast<QWidget*>(line), static_cast<QWidget*>(field)}) {
        typing->setFocus();
        WAIT_VERIFY(typing->hasFocus());
        const QPoint at(5, target->height() / 2);
        QMimeData data;
        data.setText(QStringLiteral("34"));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &drop);
        // Read as a property because the two classes share no text() in QWidget. A class without a
        // "text" property would give an empty string and fail here.
        QCOMPARE(target->property("text").toString(), QStringLiteral("34"));
        QCOMPARE(QApplication::focusWidget(), typing);
    }
}

void OperandEditTest::newTextShowsFromItsStart_data() {
    QTest::addColumn<QString>("scrolled");  // scrolled to its end, a character cut at the left edge
    QTest::newRow("digits") << QStringLiteral("1234567890").repeated(5);
    QTest::newRow("wide and narrow") << QStringLiteral("W1i").repeated(20);
    QTest::newRow("cyrillic") << QString::fromUtf16(u"привет").repeated(10);
}

// A text put in after a scrolled one shows from its first character: the view's pixels
// left of the edge belonged to the old text, and clicks and drops land where they point.
void OperandEditTest::newTextShowsFromItsStart() {
    QFETCH(QString, scrolled);
    field_->setText(QStringLiteral("12"));
    const QRect first = field_->characterRect(0);
    // Recorded rather than written out: the middle of a character may round to either side of it,
    // and the test needs just the same answer later.
    const int atSecond = field_->positionAt(field_->characterRect(1).center().x());
    field_->setText(scrolled);
    // Makes sure the old text really scrolled the view; without that the comparisons below would
    // prove nothing.
    QVERIFY(field_->firstVisible() > 0);
    field_->setText(QStringLiteral("12"));
    QCOMPARE(field_->characterRect(0), first);
    QCOMPARE(field_->positionAt(field_->characterRect(1).center().x()), atSecond);
    QTest::keyClicks(field_.get(), QStringLiteral("3"));
    // Typing at the end of a text that still fits must not shift the view either.
    QCOMPARE(field_->characterRect(0), first);
}

void OperandEditTest::inputMethodComposes() {
    field_->setText(QStringLiteral("12"));
    field_->setCursorPosition(1);
    field_->clearFocus();  // no caret blinking in the pictures
    const QImage before = picture(field_.get());

    // What is being composed shows at the caret but is not yet the field's text.
    QInputMethodEvent composing(QStringLiteral("34"), {});
    QCoreApplication::sendEvent(field_.get(), &composing);
    QCOMPARE(field_->text(), QStringLiteral("12"));
    QCOMPARE(field_->preeditText(), QStringLiteral("34"));
    QVERIFY(picture(field_.get()) != before);

    // This event carries no composed text, so the pending 34 goes away and just the 5 is inserted
    // at position 1: 12 becomes 152, with the caret after the 5 at 2.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("5"));
    QCoreApplication::sendEvent(field_.get(), &commit);
    QCOMPARE(field_->text(), QStringLiteral("152"));
    QCOMPARE(field_->cursorPosition(), 2);
    QVERIFY(field_->preeditText().isEmpty());
}

void OperandEditTest::screenReader() {
    field_->setAccessibleName(QStringLiteral("Первое окно"));
    field_->setText(QStringLiteral("12"));
    // Qt owns the interface and keeps it for the object's lifetime, so it is not deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field_.get());
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Первое окно"));
    QVERIFY(accessible->state().editable);
    QVERIFY(accessible->state().focusable);
    QVERIFY(!accessible->state().passwordEdit);
    QVERIFY(!accessible->state().multiLine);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("12"));

    // The way back: a value set by assistive software has to arrive in the field.
    accessible->setText(QAccessible::Value, QStringLiteral("42"));
    QCOMPARE(field_->text(), QStringLiteral("42"));

    QAccessibleTextInterface* text = accessible->textInterface();
    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    QVERIFY(text != nullptr && editable != nullptr);
    QCOMPARE(text->characterCount(), 2);
    // The end offset is exclusive: 1 to 2 is the single character at 1.
    QCOMPARE(text->text(1, 2), QStringLiteral("2"));
    editable->insertText(0, QStringLiteral("-"));
    QCOMPARE(field_->text(), QStringLiteral("-42"));
    // The first argument is the selection's index, then come start and end: 1 to 3 in "-42" is
    // "42".
    text->setSelection(0, 1, 3);
    QCOMPARE(field_->selectedText(), QStringLiteral("42"));
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(1, 3));
    text->setCursorPosition(1);
    QCOMPARE(field_->cursorPosition(), 1);
    QVERIFY(!text->characterRect(0).isNull());
}

// Makes the QApplication and runs the slots. Since the Q_OBJECT class stands in this source file,
// its moc output has to be included after it.
QTEST_MAIN(OperandEditTest)
#include "tst_operandedit.moc"
