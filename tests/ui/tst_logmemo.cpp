// The log with lines far longer than the window: drawn only in part, yet to the pixel as
// Qt's own editor draws them.
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "Controls.h"

namespace {

// One fixed pixel format for both pictures matters, because images in different formats never
// compare equal; RGB32 also leaves alpha out of the comparison.
QImage picture(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Gives both editors the same fixed view. A failed QVERIFY returns from this helper only, so the
// caller carries on although the test is already marked as failed.
void prepare(QPlainTextEdit& edit, const QString& text) {
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(250, 120);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setPlainText(text);
}

}  // namespace

class LogMemoTest : public QObject {
    Q_OBJECT

private slots:
    void longLinesLookAsQtDrawsThem_data();
    void longLinesLookAsQtDrawsThem();
};

void LogMemoTest::longLinesLookAsQtDrawsThem_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("scroll");  // share of the horizontal range
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");

    QString digits(1'000'000, QLatin1Char('0'));
    // Steps of 5 against a cycle of 9 make the text start 1000060000200007, and it repeats only
    // after 45 characters, so a view drawn at a wrong offset shows up.
    for (qsizetype i = 0; i < digits.size(); i += 5) {
        digits[i] = QChar(u'1' + char16_t(i % 9));
    }
    const QString mixed = QStringLiteral("2+3=5\n") + digits + QStringLiteral("\n1/3=0.333333333333333\n") +
                          QString::fromUtf16(u"\u05D0 tab\there \U0001F600 ").repeated(2'000);
    QTest::newRow("digits only") << digits << 0.0 << 0 << 0;
    QTest::newRow("start") << mixed << 0.0 << 0 << 0;
    QTest::newRow("middle") << mixed << 0.5 << 0 << 0;
    QTest::newRow("end") << mixed << 1.0 << 0 << 0;
    // The million digits start at position 6, after "2+3=5" and its line break, so both ends of
    // this selection lie in that line, far outside a view at its middle.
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
    for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&log), &stock}) {
        prepare(*edit, text);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(selectionStart);
        cursor.setPosition(selectionEnd, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        QScrollBar* bar = edit->horizontalScrollBar();
        // Set after the cursor, since placing a cursor can scroll the view and would undo this
        // position.
        bar->setValue(static_cast<int>(bar->minimum() + scroll * (bar->maximum() - bar->minimum())));
    }
    QCoreApplication::processEvents();
    QVERIFY(log.horizontalScrollBar()->maximum() > 100'000);
    QCOMPARE(log.horizontalScrollBar()->value(), stock.horizontalScrollBar()->value());
    bool longLine = false;  // drawn in part
    for (QTextBlock block = log.document()->begin(); block.isValid(); block = block.next()) {
        // The flag latches, so one block above 4096 is enough; without it the pixel comparison
        // would prove nothing about long lines.
        longLine = longLine || block.length() > 4096;
    }
    QVERIFY(longLine);
    QCOMPARE(picture(&log), picture(&stock));
}

QTEST_MAIN(LogMemoTest)
#include "tst_logmemo.moc"
