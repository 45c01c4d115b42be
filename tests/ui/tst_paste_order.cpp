// Pastes from another program that answers late or never, on an X server, into the log and
// the fields: the keys after a paste land after its text, in the order they were given; the
// window goes on meanwhile; an owner that never answers costs its timeout, then the input
// that waited goes on as though the paste had brought nothing; and the text a paste replaces
// never takes the primary selection from its owner.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <memory>

#include "ClipboardReader.h"
#include "LogMemo.h"
#include "OperandEdit.h"
#include "wait_until.h"

using vellaro::ui::LogMemo;
using vellaro::ui::OperandEdit;

namespace {

// The log or a field, behind the same few calls.
struct Editor {
    std::unique_ptr<QWidget> widget;
    QString text() const {
        if (auto* log = qobject_cast<LogMemo*>(widget.get())) {
            return log->toPlainText();
        }
        return static_cast<OperandEdit*>(widget.get())->text();
    }
    void setText(const QString& text) {
        if (auto* log = qobject_cast<LogMemo*>(widget.get())) {
            log->setPlainText(text);
            log->setPosition(static_cast<int>(text.size()));
        } else {
            static_cast<OperandEdit*>(widget.get())->setText(text);
        }
    }
};

Editor makeEditor(const QString& kind) {
    Editor editor;
    if (kind == QLatin1String("log")) {
        editor.widget = std::make_unique<LogMemo>();
    } else {
        editor.widget = std::make_unique<OperandEdit>();
    }
    editor.widget->resize(250, kind == QLatin1String("log") ? 120 : 24);
    editor.widget->show();
    return editor;
}

// "C+A", "C+V", "Home", or a character typed.
void play(QWidget* widget, const QString& script) {
    for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
        if (token == QLatin1String("C+A")) {
            QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        } else if (token == QLatin1String("C+V")) {
            QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        } else if (token == QLatin1String("S+Left")) {
            QTest::keyClick(widget, Qt::Key_Left, Qt::ShiftModifier);
        } else if (token == QLatin1String("Home")) {
            QTest::keyClick(widget, Qt::Key_Home);
        } else if (token == QLatin1String("Del")) {
            QTest::keyClick(widget, Qt::Key_Delete);
        } else {
            QTest::keyClicks(widget, token);
        }
    }
}

}  // namespace

class PasteOrder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void inputAfterAPasteLandsAfterIt_data();
    void inputAfterAPasteLandsAfterIt();
    void anOwnerThatNeverAnswersCostsItsTimeout_data();
    void anOwnerThatNeverAnswersCostsItsTimeout();
    void aPasteOverASelectionLeavesThePrimaryToItsOwner_data();
    void aPasteOverASelectionLeavesThePrimaryToItsOwner();

private:
    // CLIPBOARD and PRIMARY to another program: one that answers with text after delayMs,
    // or never (delayMs < 0).
    void startOwner(int delayMs, const QString& text = QString());

    QProcess owner_;
};

void PasteOrder::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QSKIP("another program owns the clipboard only on an X server");
    }
    QVERIFY2(!qEnvironmentVariableIsEmpty("VELLARO_SELECTION_OWNER"), "VELLARO_SELECTION_OWNER names the helper");
}

void PasteOrder::cleanup() {
    owner_.kill();
    owner_.waitForFinished();
}

void PasteOrder::startOwner(int delayMs, const QString& text) {
    cleanup();
    QStringList arguments;
    if (delayMs >= 0) {
        arguments << QStringLiteral("--answer-after") << QString::number(delayMs) << text;
    }
    arguments << QStringLiteral("clipboard") << QStringLiteral("primary");
    owner_.start(qEnvironmentVariable("VELLARO_SELECTION_OWNER"), arguments);
    QVERIFY(owner_.waitForStarted());
    WAIT_VERIFY_WITH_TIMEOUT(
            owner_.readAllStandardOutput().contains("owner") || !QGuiApplication::clipboard()->ownsClipboard(), 5000);
    // Qt hears of the new owner from the X server: let it.
    WAIT_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->ownsSelection(), 5000);
    QTest::qWait(100);
}

// The text "XY" comes 300 ms after it was asked for; everything in the script is typed at
// once, long before.
void PasteOrder::inputAfterAPasteLandsAfterIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    for (const char* kind : {"log", "field"}) {
        const QString k = QString::fromLatin1(kind);
        QTest::addRow("%s: typed over the selection the paste replaces", kind) << k << "abc"
                                                                               << "C+A C+V x"
                                                                               << "XYx";
        QTest::addRow("%s: typed after", kind) << k << "ab"
                                               << "C+V cd"
                                               << "abXYcd";
        QTest::addRow("%s: typed before it", kind) << k << "12"
                                                   << "C+V Home 0"
                                                   << "012XY";
        QTest::addRow("%s: a character deleted before it", kind) << k << "abc"
                                                                 << "C+V Home Del"
                                                                 << "bcXY";
        QTest::addRow("%s: two pastes, typed between and after", kind) << k << "a"
                                                                       << "C+V b C+V c"
                                                                       << "aXYbXYc";
        QTest::addRow("%s: all selected after the paste", kind) << k << "a"
                                                                << "C+V C+A z"
                                                                << "z";
    }
}

void PasteOrder::inputAfterAPasteLandsAfterIt() {
    QFETCH(QString, kind);
    QFETCH(QString, initial);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    startOwner(300, QStringLiteral("XY"));
    Editor editor = makeEditor(kind);
    editor.setText(initial);
    play(editor.widget.get(), script);
    WAIT_COMPARE_WITH_TIMEOUT(editor.text(), expected, 5000);
    QTest::qWait(400);  // nothing more comes
    QCOMPARE(editor.text(), expected);
}

// The window goes on while input waits, and the input goes on once the owner's time is up.
void PasteOrder::anOwnerThatNeverAnswersCostsItsTimeout_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("log") << "log";
    QTest::newRow("field") << "field";
}

void PasteOrder::anOwnerThatNeverAnswersCostsItsTimeout() {
    QFETCH(QString, kind);
    startOwner(-1);
    Editor editor = makeEditor(kind);
    editor.setText(QStringLiteral("ab"));
    QElapsedTimer clock;
    clock.start();
    play(editor.widget.get(), QStringLiteral("C+V cd"));
    // The event loop runs: a timer of a tenth of a second fires on time.
    QElapsedTimer tick;
    tick.start();
    bool fired = false;
    QTimer::singleShot(100, [&] { fired = true; });
    WAIT_VERIFY_WITH_TIMEOUT(fired, 1000);
    QVERIFY2(tick.elapsed() < 500, qPrintable(QString::number(tick.elapsed())));
    QCOMPARE(editor.text(), QStringLiteral("ab"));  // cd waits behind the paste
    WAIT_COMPARE_WITH_TIMEOUT(editor.text(), QStringLiteral("abcd"), 5000);
    const qint64 took = clock.elapsed();
    qInfo("the typing went on after %lld ms", static_cast<long long>(took));
    const auto timeout = vellaro::ui::ClipboardReader::OwnerTimeout.count();
    QVERIFY2(took >= timeout * 9 / 10 && took < timeout + 1000, qPrintable(QString::number(took)));
}

// Another program holds the primary selection; a paste over a selection leaves it there
// while its text is on the way, and the text it replaces never takes it. One that brings
// nothing leaves the selection, which then is the primary selection, as after the plain
// text edit's paste.
void PasteOrder::aPasteOverASelectionLeavesThePrimaryToItsOwner_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("ownedAfter");
    for (const char* kind : {"log", "field"}) {
        QTest::addRow("%s, text in 300 ms", kind) << QString::fromLatin1(kind) << 300 << "abXY" << false;
        QTest::addRow("%s, no answer", kind) << QString::fromLatin1(kind) << -1 << "abc" << true;
    }
}

void PasteOrder::aPasteOverASelectionLeavesThePrimaryToItsOwner() {
    QFETCH(QString, kind);
    QFETCH(int, delayMs);
    QFETCH(QString, expected);
    QFETCH(bool, ownedAfter);
    Editor editor = makeEditor(kind);
    editor.setText(QStringLiteral("abc"));
    play(editor.widget.get(), QStringLiteral("S+Left"));
    WAIT_VERIFY(QGuiApplication::clipboard()->ownsSelection());  // the key claimed it
    startOwner(delayMs, QStringLiteral("XY"));
    play(editor.widget.get(), QStringLiteral("C+V"));
    QTest::qWait(100);
    QVERIFY(!QGuiApplication::clipboard()->ownsSelection());  // the paste waits: nothing claimed
    WAIT_COMPARE_WITH_TIMEOUT(editor.text(), expected, 5000);
    QTest::qWait(delayMs < 0 ? 2500 : 300);
    QCOMPARE(editor.text(), expected);
    QCOMPARE(QGuiApplication::clipboard()->ownsSelection(), ownedAfter);
}

QTEST_MAIN(PasteOrder)
#include "tst_paste_order.moc"
