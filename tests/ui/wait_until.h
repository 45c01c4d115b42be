// Waits for a condition while the event loop runs, then checks it as QVERIFY and QCOMPARE
// do. Qt's QTRY_ macros do the same, but from Qt 6.7 on they narrow a chrono count to int
// in the caller's code, which the strict build rejects; QTest::qWaitFor with a timeout in
// milliseconds is the same on every Qt 6.
#pragma once

#include <QTest>

#define WAIT_VERIFY_WITH_TIMEOUT(expr, timeoutMs)                                               \
    do {                                                                                        \
        static_cast<void>(QTest::qWaitFor([&] { return static_cast<bool>(expr); }, timeoutMs)); \
        QVERIFY(expr);                                                                          \
    } while (false)

#define WAIT_COMPARE_WITH_TIMEOUT(actual, expected, timeoutMs)                                 \
    do {                                                                                       \
        static_cast<void>(QTest::qWaitFor([&] { return (actual) == (expected); }, timeoutMs)); \
        QCOMPARE(actual, expected);                                                            \
    } while (false)

#define WAIT_VERIFY(expr) WAIT_VERIFY_WITH_TIMEOUT(expr, 5000)
#define WAIT_COMPARE(actual, expected) WAIT_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
