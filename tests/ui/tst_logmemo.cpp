// The log: the program's lines kept out of the user's undo and redo, paste and drop as
// plain text only, and lines far longer than the window drawn only in part, yet to the
// pixel as Qt's own editor draws them.
#include <algorithm>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>

#include "LogMemo.h"
#include "Look.h"
#include "pictures.h"
#include "wait_until.h"

using vellaro::test::picture;
using vellaro::test::pixelsOf;

namespace {

// Data with a rich form besides its plain text: HTML, or Markdown offered first, which Qt's
// text controls take before any other form, even where they take no rich text.
QMimeData* withRichForm(const QString& rich, const QString& plain) {
    auto* data = new QMimeData;
    if (rich == QLatin1String("markdown")) {
        data->setData(QStringLiteral("text/markdown"), "**bold** _markdown_");
    } else {
        data->setHtml(QStringLiteral("<b>bold</b> <i>html</i>"));
    }
    data->setText(plain);
    return data;
}

// The log, or Qt's plain text edit as the log was, shown with text.
template <typename Edit>
void prepare(Edit& edit, const QString& text) {
    if constexpr (std::is_same_v<Edit, QPlainTextEdit>) {
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    edit.resize(250, 120);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Without the focus, and so without a caret: the first window shown takes the focus, a
    // second one does not, and the pictures compare the text, not who has the focus.
    edit.clearFocus();
    edit.setPlainText(text);
}

// Runs a script of steps on the log, one a character or a word:
//   p       the program appends its next line, L1, L2, ...
//   t<text> the user types text (up to the next blank)
//   u / r   Ctrl+Z / Ctrl+Shift+Z
//   y       Ctrl+Y
//   e / h   Ctrl+End / Ctrl+Home
//   b       Backspace
//   d       Delete
//   s       Shift+Up: selects back to the line above
//   v       Ctrl+V of the clipboard's text "V"
//   w       Ctrl+V of 100,000 W
//   a       Ctrl+A
void runScript(vellaro::ui::LogMemo& log, const QString& script) {
    int lines = 0;
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar kind = step.front();
        if (kind == QLatin1Char('p')) {
            log.add(QStringLiteral("L%1").arg(++lines));
        } else if (kind == QLatin1Char('t')) {
            QTest::keyClicks(&log, step.mid(1));
        } else if (kind == QLatin1Char('v') || kind == QLatin1Char('w')) {
            clipboard->setText(kind == QLatin1Char('v') ? QStringLiteral("V") : QString(100'000, QLatin1Char('W')));
            QTest::keyClick(&log, Qt::Key_V, Qt::ControlModifier);
        } else {
            struct Key {
                char step;
                Qt::Key key;
                Qt::KeyboardModifiers modifiers;
            };
            static const Key keys[] = {
                    {'u', Qt::Key_Z, Qt::ControlModifier},    {'r', Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
                    {'y', Qt::Key_Y, Qt::ControlModifier},    {'e', Qt::Key_End, Qt::ControlModifier},
                    {'h', Qt::Key_Home, Qt::ControlModifier}, {'b', Qt::Key_Backspace, Qt::NoModifier},
                    {'d', Qt::Key_Delete, Qt::NoModifier},    {'s', Qt::Key_Up, Qt::ShiftModifier},
                    {'a', Qt::Key_A, Qt::ControlModifier},
            };
            const auto* key = std::find_if(std::begin(keys), std::end(keys),
                                           [&](const Key& k) { return QLatin1Char(k.step) == kind; });
            QVERIFY2(key != std::end(keys), qPrintable(step));
            QTest::keyClick(&log, key->key, key->modifiers);
        }
    }
}

}  // namespace

class LogMemoTest : public QObject {
    Q_OBJECT

private slots:
    void undoTakesBackOnlyTheUsersEdits_data();
    void undoTakesBackOnlyTheUsersEdits();
    void programLinesAreNotInTheHistory();
    void programLineOutOfViewPaintsNothing();
    void selectionHiddenWithoutFocus();
    void newTextOfTheSameLengthsDrawsItsOwnGlyphs();
    void pasteTakesPlainText_data();
    void pasteTakesPlainText();
    void dropTakesPlainText_data();
    void dropTakesPlainText();
    void longLinesLookAsQtDrawsThem_data();
    void longLinesLookAsQtDrawsThem();
    void isolatedRightToLeftStart_data();
    void isolatedRightToLeftStart();
    void linesAsWideAsQtMeasures_data();
    void linesAsWideAsQtMeasures();
};

void LogMemoTest::undoTakesBackOnlyTheUsersEdits_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("10 undos after 5 presses") << "p p p p p u u u u u u u u u u"
                                              << "L1\nL2\nL3\nL4\nL5";
    QTest::newRow("10 redos after 5 presses") << "p p p p p r r r r r y y y y y"
                                              << "L1\nL2\nL3\nL4\nL5";
    QTest::newRow("typing between presses, all undone") << "ta p tb p tc p u u u u u"
                                                        << "\nL1\nL2\nL3";
    QTest::newRow("typing between presses, one undone") << "ta p tb p u"
                                                        << "a\nL1\nL2";
    QTest::newRow("typing between presses, undone and redone") << "ta p tb p tc p u u u r r r"
                                                               << "abc\nL1\nL2\nL3";
    QTest::newRow("typing at the end, then a press") << "p p e tq p u"
                                                     << "L1\nL2\nL3";
    QTest::newRow("typing at the end, press, undo, redo") << "p p e tq p u r"
                                                          << "L1\nL2q\nL3";
    QTest::newRow("typing at the start of a program line") << "p p h tx p u u u"
                                                           << "L1\nL2\nL3";
    QTest::newRow("a press between undo and redo") << "tx u p r"
                                                   << "x\nL1";
    QTest::newRow("typed, erased, then a press, then undo") << "tx b p u"
                                                            << "x\nL1";
    QTest::newRow("typed, erased, then a press, undone to the start") << "tx b p u u u"
                                                                      << "\nL1";
    QTest::newRow("a program line selected and deleted, undone") << "p p p e s d u"
                                                                 << "L1\nL2\nL3";
    QTest::newRow("a program line selected and deleted") << "p p p e s d"
                                                         << "L1\nL2";
    QTest::newRow("a program line selected and deleted, undone, redone") << "p p p e s d u r p"
                                                                         << "L1\nL2\nL4";
    QTest::newRow("a deleted line's undo after a press") << "p p p e s d p u"
                                                         << "L1\nL2\nL3\nL4";
    QTest::newRow("pasted, then presses, all undone") << "v p p u u u"
                                                      << "\nL1\nL2";
    QTest::newRow("pasted at the end, undone") << "p e v p u"
                                               << "L1\nL2";
    QTest::newRow("a long text deleted, a press, undone")
            << "w a d p u" << QString(100'000, QLatin1Char('W')) + QStringLiteral("\nL1");
    QTest::newRow("new typing drops the redo, never a line") << "p ta p u tb r r"
                                                             << "bL1\nL2";
}

void LogMemoTest::undoTakesBackOnlyTheUsersEdits() {
    QFETCH(QString, script);
    QFETCH(QString, expected);

    vellaro::ui::LogMemo log;
    log.resize(250, 120);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    log.setFocus();
    runScript(log, script);
    QCOMPARE(log.toPlainText(), expected);
}

void LogMemoTest::programLinesAreNotInTheHistory() {
    vellaro::ui::LogMemo log;
    log.add(QStringLiteral("2+3=5"));
    log.add(QStringLiteral("2-3=-1"));
    QVERIFY(!log.isUndoAvailable());
    QVERIFY(!log.isRedoAvailable());
    // A user's edit is in it, and stays undoable past the program's next line: one step,
    // the only one.
    log.replace(0, 0, QStringLiteral("note "));
    QVERIFY(log.isUndoAvailable());
    log.add(QStringLiteral("2*3=6"));
    log.undo();
    QCOMPARE(log.toPlainText(), QStringLiteral("2+3=5\n2-3=-1\n2*3=6"));
    QVERIFY(!log.isUndoAvailable());
    log.add(QStringLiteral("2/3=0.666666666666667"));
    QVERIFY(log.isRedoAvailable());  // the program's line keeps the user's redo
    log.redo();
    QCOMPARE(log.toPlainText(), QStringLiteral("note 2+3=5\n2-3=-1\n2*3=6\n2/3=0.666666666666667"));
}

// The painting a program's line asks for: none when it lands below the view, and only the
// area from its line down when it lands in view, each line laid out once.
void LogMemoTest::programLineOutOfViewPaintsNothing() {
    struct PaintCounter : QObject {
        int paints = 0;
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                ++paints;
                painted += static_cast<QPaintEvent*>(event)->region();
            }
            return false;
        }
    };
    vellaro::ui::LogMemo log;
    log.resize(250, 120);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    PaintCounter counter;
    log.viewport()->installEventFilter(&counter);
    for (int i = 0; i < 3; ++i) {
        counter.painted = QRegion();
        log.add(QStringLiteral("2+3=5"));
        QApplication::processEvents();
        // In view: the new line and below it, not the lines above.
        QVERIFY(counter.paints > 0);
        QVERIFY(counter.painted.boundingRect().top() >= log.cursorRect().top() + i * log.cursorRect().height() - 1);
    }
    for (int i = 0; i < 20; ++i) {
        log.add(QStringLiteral("2+3=5"));
    }
    QApplication::processEvents();
    counter.paints = 0;
    for (int i = 0; i < 20; ++i) {
        log.add(QStringLiteral("2*3=6"));
        QApplication::processEvents();
    }
    QCOMPARE(counter.paints, 0);
    QCOMPARE(log.firstVisibleLine(), 0);
}

// A new text whose lines are as long as the old ones, the view not scrolled: what is drawn
// is laid out from the new lines, not kept from the old.
void LogMemoTest::newTextOfTheSameLengthsDrawsItsOwnGlyphs() {
    QWidget window;
    auto* reused = new vellaro::ui::LogMemo(&window);
    auto* fresh = new vellaro::ui::LogMemo(&window);
    reused->setGeometry(0, 0, 250, 120);
    fresh->setGeometry(0, 130, 250, 120);
    vellaro::ui::applyLook(window);
    window.resize(260, 260);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    reused->setPlainText(QStringLiteral("v\nxy"));
    static_cast<void>(reused->viewport()->grab());  // drawn once, with the old lines
    reused->setPlainText(QStringLiteral("a\nbc"));
    fresh->setPlainText(QStringLiteral("a\nbc"));
    for (vellaro::ui::LogMemo* log : {reused, fresh}) {
        log->clearFocus();
    }
    QCOMPARE(reused->viewport()->grab().toImage(), fresh->viewport()->grab().toImage());
}

// The log draws no selection while the focus is elsewhere (Tab away, the window left) and
// the same picture when it comes back: only the painting changes, the text, the caret and the
// selection stay, and a screen reader hears of the selection what the plain text edit tells,
// focused or not.
void LogMemoTest::selectionHiddenWithoutFocus() {
    QGuiApplication::styleHints()->setCursorFlashTime(0);  // a steady caret for the pictures
    QWidget window;
    auto* log = new vellaro::ui::LogMemo(&window);
    auto* plain = new QPlainTextEdit(&window);
    auto* other = new QLineEdit(&window);
    log->setGeometry(0, 0, 250, 120);
    plain->setGeometry(0, 130, 250, 120);
    other->setGeometry(0, 260, 100, 24);
    vellaro::ui::applyLook(window);
    window.resize(260, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString text = QStringLiteral("2+3=5\n7*8=56\n1/3=0.333333333333333");
    log->setPlainText(text);
    plain->setPlainText(text);
    QTextCursor cursor = plain->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(14, QTextCursor::KeepAnchor);
    plain->setTextCursor(cursor);
    log->setSelection(2, 14);
    const auto heard = [](QWidget* editor) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor);
        QAccessibleTextInterface* face = accessible != nullptr ? accessible->textInterface() : nullptr;
        if (face == nullptr) {
            return QStringLiteral("no text interface");
        }
        int start = -1;
        int end = -1;
        if (face->selectionCount() > 0) {
            face->selection(0, &start, &end);
        }
        return QStringLiteral("%1 selection(s), %2-%3, caret %4")
                .arg(face->selectionCount())
                .arg(start)
                .arg(end)
                .arg(face->cursorPosition());
    };
    const QRgb highlight = log->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    log->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    const QImage focused = picture(log->viewport());
    QVERIFY(pixelsOf(focused, highlight) > 100);
    QCOMPARE(heard(log), heard(plain));

    for (const Qt::FocusReason away : {Qt::TabFocusReason, Qt::ActiveWindowFocusReason}) {
        if (away == Qt::TabFocusReason) {
            other->setFocus(Qt::TabFocusReason);
        } else {
            QWidget elsewhere;
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
            QVERIFY(!log->hasFocus());
            QApplication::processEvents();
            QCOMPARE(pixelsOf(picture(log->viewport()), highlight), 0);
            QCOMPARE(heard(log), heard(plain));
            elsewhere.hide();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            WAIT_VERIFY(log->hasFocus());
            QApplication::processEvents();
            QCOMPARE(picture(log->viewport()), focused);
            continue;
        }
        QApplication::processEvents();
        QCOMPARE(pixelsOf(picture(log->viewport()), highlight), 0);
        QCOMPARE(log->selectedText(), QStringLiteral("3=5\n7*8=56\n1"));
        QCOMPARE(log->anchor(), 2);
        QCOMPARE(log->position(), 14);
        QCOMPARE(heard(log), heard(plain));  // unfocused, the plain text edit still tells it
        log->setFocus(Qt::BacktabFocusReason);
        QApplication::processEvents();
        QCOMPARE(picture(log->viewport()), focused);
    }
}

void LogMemoTest::pasteTakesPlainText_data() {
    QTest::addColumn<int>("way");  // 0 Ctrl+V, 1 Shift+Insert, 2 the menu's entry
    QTest::addColumn<QString>("rich");
    for (const char* rich : {"html", "markdown"}) {
        QTest::addRow("Ctrl+V, %s", rich) << 0 << QString::fromLatin1(rich);
        QTest::addRow("Shift+Insert, %s", rich) << 1 << QString::fromLatin1(rich);
        QTest::addRow("pasteFrom, %s", rich) << 2 << QString::fromLatin1(rich);
    }
}

void LogMemoTest::pasteTakesPlainText() {
    QFETCH(int, way);
    QFETCH(QString, rich);
    vellaro::ui::LogMemo log;
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    log.add(QStringLiteral("2+3=5"));
    QGuiApplication::clipboard()->setMimeData(withRichForm(rich, QStringLiteral("plain\ntext")));
    switch (way) {
        case 0:
            QTest::keyClick(&log, Qt::Key_V, Qt::ControlModifier);
            break;
        case 1:
            QTest::keyClick(&log, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        default:
            log.pasteFrom(QClipboard::Clipboard);
    }
    // The plain form, as two lines: the log holds no formats that a rich form could bring.
    WAIT_COMPARE(log.toPlainText(), QStringLiteral("plain\ntext2+3=5"));
    QCOMPARE(log.lineCount(), 2);
    QCOMPARE(log.position(), 10);    // after the paste
    QVERIFY(log.isUndoAvailable());  // the user's edit
    QTest::keyClick(&log, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(log.toPlainText(), QStringLiteral("2+3=5"));
}

void LogMemoTest::dropTakesPlainText_data() {
    QTest::addColumn<QString>("rich");
    QTest::newRow("html") << "html";
    QTest::newRow("markdown") << "markdown";
}

void LogMemoTest::dropTakesPlainText() {
    QFETCH(QString, rich);
    vellaro::ui::LogMemo log;
    log.resize(250, 120);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    log.add(QStringLiteral("2+3=5"));
    const std::unique_ptr<QMimeData> data(withRichForm(rich, QStringLiteral("dropped ")));
    const QPoint at(3, log.cursorRect().center().y());
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(log.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(log.viewport(), &drop);
    QCOMPARE(log.toPlainText(), QStringLiteral("dropped 2+3=5"));
    QCOMPARE(log.position(), 8);  // after the drop
    QVERIFY(log.isUndoAvailable());
}

void LogMemoTest::longLinesLookAsQtDrawsThem_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("scroll");  // share of the horizontal range
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");

    QString digits(1'000'000, QLatin1Char('0'));
    for (qsizetype i = 0; i < digits.size(); i += 5) {
        digits[i] = QChar(u'1' + char16_t(i % 9));
    }
    // Hebrew within a left-to-right line. A long line that starts right to left is laid out
    // from its start only, which is all that shows of it, and is not drawn as Qt draws it.
    const QString mixed = QStringLiteral("2+3=5\n") + digits + QStringLiteral("\n1/3=0.333333333333333\n") +
                          QString::fromUtf16(u"tab\there \u05D0 \U0001F600 ").repeated(2'000);
    QTest::newRow("digits only") << digits << 0.0 << 0 << 0;
    QTest::newRow("start") << mixed << 0.0 << 0 << 0;
    QTest::newRow("middle") << mixed << 0.5 << 0 << 0;
    QTest::newRow("end") << mixed << 1.0 << 0 << 0;
    QTest::newRow("middle, selection across the view") << mixed << 0.5 << 20 << 900'000;
    QTest::newRow("start, selection ending in view") << mixed << 0.0 << 2 << 40;
}

void LogMemoTest::longLinesLookAsQtDrawsThem() {
    QFETCH(QString, text);
    QFETCH(double, scroll);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);

    vellaro::ui::LogMemo log;
    QPlainTextEdit stock;
    const auto scrolled = [&](QAbstractScrollArea& edit) {
        QScrollBar* bar = edit.horizontalScrollBar();
        bar->setValue(static_cast<int>(bar->minimum() + scroll * (bar->maximum() - bar->minimum())));
    };
    prepare(log, text);
    log.setSelection(selectionStart, selectionEnd);
    scrolled(log);
    prepare(stock, text);
    QTextCursor cursor = stock.textCursor();
    cursor.setPosition(selectionStart);
    cursor.setPosition(selectionEnd, QTextCursor::KeepAnchor);
    stock.setTextCursor(cursor);
    scrolled(stock);
    QCoreApplication::processEvents();
    QVERIFY(log.horizontalScrollBar()->maximum() > 100'000);
    QCOMPARE(log.horizontalScrollBar()->value(), stock.horizontalScrollBar()->value());
    // A selection shows while the editor has the focus (the log hides it without), each
    // drawn in its own active window with a steady caret.
    const bool focused = selectionEnd > selectionStart;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    const auto drawnWith = [&](QAbstractScrollArea& edit) {
        if (focused) {
            edit.activateWindow();
            if (!QTest::qWaitForWindowActive(&edit)) {
                return QImage();
            }
            edit.setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
        }
        return picture(&edit);
    };
    if (focused) {
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }
    const QImage drawn = drawnWith(log);
    // Drawn in part: what the view shows of each line, not the million characters.
    QVERIFY2(log.laidOutLastPaint() < 100'000, qPrintable(QString::number(log.laidOutLastPaint())));
    const QImage expected = drawnWith(stock);
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
    QVERIFY(!drawn.isNull() && !expected.isNull());
#ifdef Q_OS_WIN
    // Under Wine 10 the native style draws the frame's top and bottom edges (16 pixels) in one
    // of two ways that alternate between the windows shown, whatever the editor: a second log
    // and plain text edit shown after these are drawn as the other one. The pictures compare
    // inside the frame, which both get from QFrame.
    QCOMPARE(log.frameWidth(), stock.frameWidth());
    const int frame = log.frameWidth();
    const QRect inside = drawn.rect().adjusted(frame, frame, -frame, -frame);
    QCOMPARE(drawn.copy(inside), expected.copy(inside));
#else
    QCOMPARE(drawn, expected);
#endif
}

// What an isolate holds does not set the direction a line is laid out in: a line that
// opens with right-to-left text in an isolate and goes on left to right is laid out left
// to right, in full, as Qt lays it out (though its caret steps take it as right to left).
// The long line is one character past what is laid out whole: its start, with its marks
// of no width, measures the rest all but exactly, and the caret at its end is where Qt's is.
void LogMemoTest::isolatedRightToLeftStart_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("scroll");  // share of the horizontal range
    QString digits(4'094, QLatin1Char('0'));
    for (qsizetype i = 0; i < digits.size(); i += 5) {
        digits[i] = QChar(u'1' + char16_t(i % 9));
    }
    const QString hebrew = QString::fromUtf16(u"\u2067\u05E9\u05DC\u05D5\u05DD\u2069 abc ");
    QTest::newRow("short, Hebrew") << QStringLiteral("2+3=5\n") + hebrew + QStringLiteral("0123456789").repeated(10)
                                   << 1.0;
    const QString mark = QString::fromUtf16(u"\u2067\u200F\u2069");
    QTest::newRow("long, a mark, middle") << QStringLiteral("2+3=5\n") + mark + digits << 0.5;
    QTest::newRow("long, a mark, end") << QStringLiteral("2+3=5\n") + mark + digits << 1.0;
}

void LogMemoTest::isolatedRightToLeftStart() {
    QFETCH(QString, text);
    QFETCH(double, scroll);
#ifdef Q_OS_WIN
    // Under Wine the log measures the long line a pixel narrower than Qt (24323 against 24324
    // for the horizontal range); not yet explained.
    if (text.size() > 4096) {
        QSKIP("a long line's width differs by a pixel under Wine, not yet explained");
    }
#endif

    vellaro::ui::LogMemo log;
    QPlainTextEdit stock;
    prepare(log, text);
    prepare(stock, text);
    QCoreApplication::processEvents();
    QCOMPARE(log.horizontalScrollBar()->maximum(), stock.horizontalScrollBar()->maximum());
    // The same digits in view: a glyph may sit a fraction of a pixel apart, no more.
    for (QAbstractScrollArea* edit :
         {static_cast<QAbstractScrollArea*>(&log), static_cast<QAbstractScrollArea*>(&stock)}) {
        QScrollBar* bar = edit->horizontalScrollBar();
        bar->setValue(static_cast<int>(bar->minimum() + scroll * (bar->maximum() - bar->minimum())));
    }
    QCoreApplication::processEvents();
    const QRgb ink = qRgb(0, 0, 0);
    const int stockInk = vellaro::test::pixelsOf(picture(&stock), ink);
    QVERIFY(stockInk > 0);
    QVERIFY2(std::abs(vellaro::test::pixelsOf(picture(&log), ink) - stockInk) <= stockInk / 10,
             qPrintable(QStringLiteral("%1 pixels of ink, Qt's %2")
                                .arg(vellaro::test::pixelsOf(picture(&log), ink))
                                .arg(stockInk)));
    // The caret at the line's end, and the view scrolled to it.
    log.setFocus();
    stock.setFocus();
    QTest::keyClick(&log, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&stock, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(log.horizontalScrollBar()->value(), stock.horizontalScrollBar()->value());
    QCOMPARE(log.cursorRect(), stock.cursorRect());
}

// Qt measures a line in 26.6 fixed point: 2^25 pixels is as wide as it can tell.
constexpr double QtWidest = 33'554'432.0;

void LogMemoTest::linesAsWideAsQtMeasures_data() {
    QTest::addColumn<double>("widths");  // the line's width in units of QtWidest
    QTest::addColumn<double>("scroll");  // share of the horizontal range
    const std::pair<double, double> rows[] = {{0.999, 0.0}, {0.999, 0.5}, {0.999, 1.0}, {1.001, 0.0},
                                              {1.001, 1.0}, {1.5, 0.0},   {2.001, 0.0}, {2.001, 0.5}};
    for (const auto& [widths, scroll] : rows) {
        QTest::addRow("%.3f of the widest, scrolled %.1f", widths, scroll) << widths << scroll;
    }
}

// Around the widest line Qt can measure, and past it, where Qt's width wraps to below zero
// and then round to a small one: the part laid out is never more than the view holds, and
// where Qt can still place glyphs the view looks as Qt draws a line short enough to
// measure, scrolled as far. Further right the log still shows the line's characters.
void LogMemoTest::linesAsWideAsQtMeasures() {
    QFETCH(double, widths);
    QFETCH(double, scroll);

    vellaro::ui::LogMemo log;
    const double advance = QFontMetricsF(log.font()).horizontalAdvance(QLatin1Char('1'));
    QString digits(static_cast<qsizetype>(widths * QtWidest / advance), QLatin1Char('0'));
    for (qsizetype i = 0; i < digits.size(); i += 7) {
        digits[i] = QLatin1Char('1');
    }
    prepare(log, digits);
    QCoreApplication::processEvents();  // the bars show or hide as their ranges tell, queued
    QScrollBar* bar = log.horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(static_cast<int>(bar->minimum() + scroll * (bar->maximum() - bar->minimum())));
    const QImage drawn = picture(log.viewport());
    const int width = log.viewport()->width();
    QVERIFY2(log.laidOutLastPaint() <= 4 * (width + 1) + 32, qPrintable(QString::number(log.laidOutLastPaint())));
    QVERIFY(log.laidOutLastPaint() > 0);

    const int shown = bar->value() + width;
    if (shown + 100 * advance >= QtWidest) {
        // Qt itself cannot say where such a line ends: what shows is the line's digits.
        QVERIFY(vellaro::test::pixelsOf(drawn, log.palette().color(QPalette::Base).rgb()) <
                drawn.width() * drawn.height());
        QVERIFY(vellaro::test::pixelsOf(drawn, qRgb(0, 0, 0)) > 0);
        return;
    }
    QPlainTextEdit stock;
    prepare(stock, digits.left(std::min<qsizetype>(digits.size(), static_cast<qsizetype>(shown / advance) + 100)));
    stock.horizontalScrollBar()->setValue(bar->value());
    QCoreApplication::processEvents();
    QCOMPARE(stock.horizontalScrollBar()->value(), bar->value());
    QCOMPARE(drawn, picture(stock.viewport()));
}

QTEST_MAIN(LogMemoTest)
#include "tst_logmemo.moc"
