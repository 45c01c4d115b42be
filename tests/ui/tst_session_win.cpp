// How Windows asks the program to go: the console's control events and the end of the desktop
// session reach TerminationRequests, once per burst.
#include <windows.h>

#include <QApplication>
#include <QList>
#include <QTest>
#include <QWidget>

#include "Session.h"
#include "wait_until.h"

using vellaro::ui::TerminationRequests;

// Ctrl+Break to every process of the console. Wine 8 refuses to send it (ERROR_INVALID_ACCESS),
// so there these tests skip themselves; on Windows they run.
#define SEND_BREAK_OR_SKIP()                                                                                        \
    do {                                                                                                            \
        if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {                                                     \
            QSKIP(qPrintable(                                                                                       \
                    QStringLiteral("no console control event can be sent here (error %1)").arg(::GetLastError()))); \
        }                                                                                                           \
    } while (false)

class SessionWinTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void consoleBreakIsARequest();
    void burstOfBreaksIsOneRequest();
    void cancelledSessionEndIsNoRequest();
    void noRequestOnceDestroyed();
    void sessionEndClosesBeforeItIsAnswered();

private:
    HWND window();

    QWidget widget_;
};

void SessionWinTest::initTestCase() {
    // A console of its own, as a program started from one has; already attached, it stays.
    ::AllocConsole();
    vellaro::ui::holdTerminationSignals();
    widget_.resize(100, 100);
    widget_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget_));
}

HWND SessionWinTest::window() {
    return reinterpret_cast<HWND>(widget_.winId());
}

void SessionWinTest::consoleBreakIsARequest() {
    int requests = 0;
    const TerminationRequests terminationRequests([&] { ++requests; });
    QVERIFY(terminationRequests.active());
    SEND_BREAK_OR_SKIP();
    // Delivered by the event loop, from the console's own thread.
    WAIT_COMPARE_WITH_TIMEOUT(requests, 1, 20000);
}

void SessionWinTest::burstOfBreaksIsOneRequest() {
    int requests = 0;
    const TerminationRequests terminationRequests([&] { ++requests; });
    for (int i = 0; i < 5; ++i) {
        SEND_BREAK_OR_SKIP();
    }
    WAIT_VERIFY_WITH_TIMEOUT(requests >= 1, 20000);
    QTest::qWait(500);
    // The handler runs five times; requests that come before the loop has delivered one are one.
    QVERIFY2(requests <= 2, qPrintable(QString::number(requests)));
}

void SessionWinTest::cancelledSessionEndIsNoRequest() {
    int requests = 0;
    int ends = 0;
    TerminationRequests terminationRequests([&] { ++requests; });
    terminationRequests.setSessionEndAction([&] { ++ends; });
    ::SendMessageW(window(), WM_ENDSESSION, FALSE, 0);
    QTest::qWait(200);
    QCOMPARE(requests, 0);
    QCOMPARE(ends, 0);
}

// Last: Qt quits the application after a session's end.
void SessionWinTest::sessionEndClosesBeforeItIsAnswered() {
    int requests = 0;
    QList<int> endsAfterRequests;  // the requests made when the process would have ended
    TerminationRequests terminationRequests([&] { ++requests; });
    terminationRequests.setSessionEndAction([&] { endsAfterRequests.append(requests); });
    ::SendMessageW(window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    QCOMPARE(requests, 0);  // asked only; the program never objects
    QVERIFY(endsAfterRequests.isEmpty());
    ::SendMessageW(window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    // The session may end the process as soon as the message is answered: the window is
    // closed, then the process ends, both before the answer.
    QCOMPARE(requests, 1);
    QCOMPARE(endsAfterRequests, QList<int>{1});
    ::SendMessageW(window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);  // once per window
    QCOMPARE(requests, 1);
    QCOMPARE(endsAfterRequests, QList<int>{1});
}

void SessionWinTest::noRequestOnceDestroyed() {
    int requests = 0;
    {
        const TerminationRequests terminationRequests([&] { ++requests; });
    }
    SEND_BREAK_OR_SKIP();
    QTest::qWait(500);
    QCOMPARE(requests, 0);
}

QTEST_MAIN(SessionWinTest)
#include "tst_session_win.moc"
