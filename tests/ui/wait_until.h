// Waits for a condition while the event loop runs, then checks it as QVERIFY and QCOMPARE
// do. Qt's QTRY_ macros do the same, but newer Qt (6.8 here) has them narrow a chrono count to int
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

// Every test gets this header first (tests/ui/CMakeLists.txt), so these stand for Qt's own.
#undef QTRY_VERIFY
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY2
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_COMPARE
#undef QTRY_COMPARE_WITH_TIMEOUT
#define QTRY_VERIFY(...) static_assert(false, "QTRY_VERIFY narrows on newer Qt (6.8): use WAIT_VERIFY")
#define QTRY_VERIFY_WITH_TIMEOUT(...) \
    static_assert(false, "QTRY_VERIFY_WITH_TIMEOUT narrows on newer Qt (6.8): use WAIT_VERIFY_WITH_TIMEOUT")
#define QTRY_VERIFY2(...) static_assert(false, "QTRY_VERIFY2 narrows on newer Qt (6.8): use WAIT_VERIFY")
#define QTRY_VERIFY2_WITH_TIMEOUT(...) \
    static_assert(false, "QTRY_VERIFY2_WITH_TIMEOUT narrows on newer Qt (6.8): use WAIT_VERIFY_WITH_TIMEOUT")
#define QTRY_COMPARE(...) static_assert(false, "QTRY_COMPARE narrows on newer Qt (6.8): use WAIT_COMPARE")
#define QTRY_COMPARE_WITH_TIMEOUT(...) \
    static_assert(false, "QTRY_COMPARE_WITH_TIMEOUT narrows on newer Qt (6.8): use WAIT_COMPARE_WITH_TIMEOUT")
