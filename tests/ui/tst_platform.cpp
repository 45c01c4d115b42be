// The layer between the window and the process: floating-point environment, format
// settings from the locale, the application's identity and the error box's text.
#include <cfenv>
#include <csignal>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "Platform.h"
#include "message_boxes.h"
#include "wait_until.h"

using vellaro::ui::decimalSeparatorFrom;

// Checks the process-wide setup that the user interface relies on, from how a decimal separator is
// picked to how errors reach the user. Qt Test calls each private slot itself, and a slot ending
// in _data supplies the rows for the slot of the same name, which runs once per row. The
// floating-point tests spoil the processor's state first, then call maskFloatingPointExceptions
// and look at what it leaves. The error tests cover the message's final punctuation and then the
// boxes themselves, which appear one at a time once events are processed.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void decimalSeparator_data();
    void decimalSeparator();
    void separatorOfLocales_data();
    void separatorOfLocales();
    void separatorOfUsersLocale();

    void floatingPointExceptionsMasked();
    void floatingPointUnitsBothCleared();
    void applicationIdentity();
    void applicationIconInEverySize();

    void errorBoxText_data();
    void errorBoxText();
    void errorsWaitForTheEventLoop();
};

// Only a string of exactly one UTF-16 code unit can serve as the separator; the other rows expect
// a full stop. U+1D7CE is one character but takes two code units, so it falls back just as ",,"
// does.
void PlatformTest::decimalSeparator_data() {
    QTest::addColumn<QString>("localePoint");
    QTest::addColumn<int>("separator");

    QTest::newRow("full stop") << "." << int(u'.');
    QTest::newRow("comma") << "," << int(u',');
    QTest::newRow("arabic decimal separator") << QString(QChar(0x066B)) << 0x066B;
    QTest::newRow("empty") << "" << int(u'.');
    QTest::newRow("two code units") << ",," << int(u'.');
    QTest::newRow("surrogate pair") << QString::fromUcs4(U"\U0001D7CE") << int(u'.');
}

void PlatformTest::decimalSeparator() {
    QFETCH(QString, localePoint);
    QFETCH(int, separator);
    // Both sides are cast to int because QCOMPARE wants equal types, and a failure then prints the
    // code, such as 1643 for 0x066B.
    QCOMPARE(int(decimalSeparatorFrom(localePoint)), separator);
}

void PlatformTest::separatorOfLocales_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("separator");

    QTest::newRow("C") << QLocale::c() << int(u'.');
    QTest::newRow("en_US") << QLocale(QStringLiteral("en_US")) << int(u'.');
    QTest::newRow("de_DE") << QLocale(QStringLiteral("de_DE")) << int(u',');
    QTest::newRow("ru_RU") << QLocale(QStringLiteral("ru_RU")) << int(u',');
    QTest::newRow("ar_EG") << QLocale(QStringLiteral("ar_EG")) << 0x066B;
}

void PlatformTest::separatorOfLocales() {
    QFETCH(QLocale, locale);
    QFETCH(int, separator);
    QCOMPARE(int(vellaro::ui::formatSettingsFor(locale).DecimalSeparator), separator);
}

void PlatformTest::separatorOfUsersLocale() {
#if defined(Q_OS_WIN)
    // The skip applies only when the variable is set, since the expected separator could not then
    // be brought about through the environment.
    if (qEnvironmentVariableIsSet("LC_NUMERIC")) {
        QSKIP("Windows has no LC_NUMERIC: the number format comes with the user's locale");
    }
#endif
    // ctest runs this suite once in a full-stop and once in a comma locale (LC_ALL).
    const QString expected = qEnvironmentVariable("VELLARO_EXPECTED_DECIMAL_SEPARATOR", QStringLiteral("."));
    // A failed QCOMPARE returns from the test, so front() below is reached only with exactly one
    // code unit.
    QCOMPARE(expected.size(), 1);
    QCOMPARE(int(vellaro::ui::systemFormatSettings().DecimalSeparator), int(expected.front().unicode()));
}

void PlatformTest::floatingPointExceptionsMasked() {
#if defined(__GLIBC__) && defined(FE_DIVBYZERO)
    // Unmask the traps a run time may start with; masking must undo it, or this test
    // dies of SIGFPE.
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
#endif
    // Leaves a sticky flag behind, so the zero expected from fetestexcept proves that flags are
    // cleared and not merely that none was raised. Inexact is not among the traps enabled above,
    // so raising it here does not stop the process.
    std::feraiseexcept(FE_INEXACT);
    QVERIFY(vellaro::ui::maskFloatingPointExceptions());
    QCOMPARE(std::fetestexcept(FE_ALL_EXCEPT), 0);
#if defined(__GLIBC__)
    // fegetexcept returns the set of enabled traps, so zero means that all of them are masked.
    QCOMPARE(fegetexcept(), 0);
#endif

    // volatile keeps the compiler from folding the arithmetic below, so the operations really run
    // with the exceptions masked.
    volatile double zero = 0.0;
    volatile double huge = 1e308;
    const double quotient = 1.0 / zero;
    const double product = huge * huge;
    const double invalid = zero / zero;
    QVERIFY(quotient > 1e308 && product > 1e308);
    // Zero divided by zero gives NaN, the one value that compares unequal to itself.
    QVERIFY(invalid != invalid);
    QCOMPARE(std::fegetround(), FE_TONEAREST);
}

// The x87 unit and SSE keep flags and masks of their own, and a C library may see to one of
// them only: each register is read back directly.
void PlatformTest::floatingPointUnitsBothCleared() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // In MXCSR the flags are bits 0 to 5 and the masks bits 7 to 12, where a set mask bit means no
    // trap. 0x0200 is bit 9, the zero-divide mask.
    constexpr unsigned int SseMasks = 0x1F80, SseFlags = 0x3F, SseZeroDivideMask = 0x0200;
    // One constant does for both x87 registers: the low six bits are the exception flags in the
    // status word and the masks in the control word.
    constexpr std::uint16_t X87Bits = 0x3F;
    volatile long double x87Zero = 0.0L;
    volatile long double x87Quotient = 1.0L / x87Zero;  // the x87 unit's zero-divide flag
    volatile double zero = 0.0;
    volatile double sseQuotient = 1.0 / zero;  // SSE's
    Q_UNUSED(x87Quotient);
    Q_UNUSED(sseQuotient);
    // Must come after the divisions above: with the mask cleared first, an SSE division by zero
    // would raise SIGFPE.
    _mm_setcsr(_mm_getcsr() & ~SseZeroDivideMask);  // a trap left unmasked by a run time

    QVERIFY(vellaro::ui::maskFloatingPointExceptions());

    std::uint16_t x87Status = 0, x87Control = 0;
    // The forms without a wait read the registers without first checking for a pending x87
    // exception, so the reading itself cannot trap.
    __asm__ volatile("fnstsw %0" : "=m"(x87Status));
    __asm__ volatile("fnstcw %0" : "=m"(x87Control));
    QCOMPARE(x87Status & X87Bits, 0);
    QCOMPARE(x87Control & X87Bits, X87Bits);
    QCOMPARE(_mm_getcsr() & SseFlags, 0u);
    QCOMPARE(_mm_getcsr() & SseMasks, SseMasks);
    const double quotient = 1.0 / zero;  // masked: infinity, no trap
    QVERIFY(quotient > 1e308);
#else
    QSKIP("no x87 and SSE units on this processor");
#endif
}

void PlatformTest::applicationIdentity() {
    vellaro::ui::describeApplication();
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Vellaro"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.vellaro.Vellaro"));
}

// The icons are resources of the window library, so every program linking it has them.
void PlatformTest::applicationIconInEverySize() {
    // Called again here because Qt Test can run a single slot by name, without applicationIdentity
    // before it.
    vellaro::ui::describeApplication();
    const QIcon icon = QGuiApplication::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 32, 48}) {
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QStringLiteral("no %1 px icon").arg(size)));
        // QIcon::pixmap may return less than the size asked for, so the size is checked on the
        // result as well as in the list.
        QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
    }
}

// The rows pin a rule based on the last character's code: above the full stop (0x2E) one is added,
// otherwise the text stays as it is. So "x/" (0x2F) becomes "x/.", while "x-" (0x2D) is unchanged,
// and so are endings such as a blank, an apostrophe or a parenthesis. An empty message stays
// empty.
void PlatformTest::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");

    QTest::newRow("letter") << "'abc' is not a valid floating point value"
                            << "'abc' is not a valid floating point value.";
    QTest::newRow("digit") << "x9"
                           << "x9.";
    QTest::newRow("slash, just above the full stop") << "x/"
                                                     << "x/.";
    QTest::newRow("colon") << "x:"
                           << "x:.";
    QTest::newRow("cyrillic") << "ошибка"
                              << "ошибка.";
    QTest::newRow("full stop") << "x."
                               << "x.";
    QTest::newRow("blank") << "x "
                           << "x ";
    QTest::newRow("exclamation mark") << "x!"
                                      << "x!";
    QTest::newRow("apostrophe") << "'x'"
                                << "'x'";
    QTest::newRow("parenthesis") << "(x)"
                                 << "(x)";
    QTest::newRow("comma") << "x,"
                           << "x,";
    QTest::newRow("hyphen, just below the full stop") << "x-"
                                                      << "x-";
    QTest::newRow("empty") << ""
                           << "";
}

void PlatformTest::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(vellaro::ui::errorBoxText(message), text);
}

void PlatformTest::errorsWaitForTheEventLoop() {
    QStringList shown;
    int mostBoxesAtOnce = 0;
    QTimer closer;
    // A modal box runs an event loop of its own, in which this timer keeps firing; that is how the
    // test can close a box that would otherwise wait for the user. The boxes are counted before
    // the current one is accepted, so two open together would be seen.
    connect(&closer, &QTimer::timeout, this, [&] {
        mostBoxesAtOnce = std::max(mostBoxesAtOnce, vellaro::test::visibleMessageBoxes());
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->accept();
        }
    });
    closer.start(5);

    // "first" comes without a full stop and "second." with one, so the texts collected also show
    // that the box's text went through the punctuation rule.
    vellaro::ui::reportError(vellaro::EConvertError(u"first"));
    vellaro::ui::reportError(vellaro::EConvertError(u"second."));
    QVERIFY(QApplication::activeModalWidget() == nullptr);  // not inside the caller
    WAIT_COMPARE(shown.size(), 2);
    QCOMPARE(shown, (QStringList{"first.", "second."}));
    QCOMPARE(mostBoxesAtOnce, 1);
}

// Creates a QApplication when the widgets module is linked, which the window icon and the message
// boxes need.
QTEST_MAIN(PlatformTest)
#include "tst_platform.moc"
