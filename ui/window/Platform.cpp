#include "Platform.h"

#include <cfenv>
#include <cstdint>
#include <deque>

#if defined(__x86_64__) || defined(_M_X64) || defined(__SSE__) || defined(_M_IX86_FP)
#include <xmmintrin.h>
#define VELLARO_HAVE_SSE 1
#endif
#if defined(_MSC_VER)
#include <float.h>
#endif

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMetaObject>

#include "display.h"

namespace vellaro::ui {

namespace {

// Both units of an x86 processor keep flags and masks of their own, and not every C library's
// feholdexcept sets both (MinGW-w64's leaves SSE's MXCSR as it is): each is set here directly.
void maskSseExceptions() noexcept {
#if defined(VELLARO_HAVE_SSE)
    constexpr unsigned int AllMasks = 0x1F80;  // invalid, denormal, zero divide, overflow, underflow, precision
    constexpr unsigned int AllFlags = 0x003F;
    _mm_setcsr((_mm_getcsr() | AllMasks) & ~AllFlags);
#endif
}

void maskX87Exceptions() noexcept {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    constexpr std::uint16_t AllMasks = 0x003F;
    std::uint16_t control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>(control | AllMasks);
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(control));
#elif defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
    // The C run time's own words for both units at once.
    _clearfp();
    unsigned int control = 0;
    _controlfp_s(&control, _MCW_EM, _MCW_EM);
#endif
}

}  // namespace

bool maskFloatingPointExceptions() noexcept {
    // Non-stop mode is the portable name for "every exception masked, no flag pending".
    std::fenv_t previous;
    const bool held = std::feholdexcept(&previous) == 0;
    maskX87Exceptions();
    maskSseExceptions();
    return held;
}

char16_t decimalSeparatorFrom(QStringView localeDecimalPoint) noexcept {
    if (localeDecimalPoint.size() != 1) {
        return u'.';
    }
    return localeDecimalPoint.front().unicode();
}

TFormatSettings formatSettingsFor(const QLocale& locale) {
    TFormatSettings settings;
    settings.DecimalSeparator = decimalSeparatorFrom(locale.decimalPoint());
    return settings;
}

TFormatSettings systemFormatSettings() {
    return formatSettingsFor(QLocale::system());
}

QFont defaultFont() {
    constexpr int PixelSize = 12;
    const QString preferred = QStringLiteral("Segoe UI");
    QFont font = QFontDatabase::families().contains(preferred) ? QFont(preferred)
                                                               : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(PixelSize);
    return font;
}

namespace {

constexpr const char* IconResources[] = {
        ":/icons/vellaro-16.png",
        ":/icons/vellaro-32.png",
        ":/icons/vellaro-48.png",
        ":/icons/vellaro.svg",
};

// The program's icon, from the resources of the window library.
QIcon applicationIcon() {
    QIcon icon;
    for (const char* resource : IconResources) {
        icon.addFile(QString::fromLatin1(resource));
    }
    return icon;
}

}  // namespace

void describeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Vellaro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLARO_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromUtf16(DesktopFileName));
    // No display name: Qt would append it to the window title on some desktops.
    QGuiApplication::setWindowIcon(applicationIcon());
}

QString errorBoxText(const QString& message) {
    constexpr char16_t FullStop = u'.';
    if (!message.isEmpty() && message.back().unicode() > FullStop) {
        return message + QChar(FullStop);
    }
    return message;
}

namespace {

// Ctrl+C in the box copies its caption and text as the Windows box does, ruled off in
// lines of hyphens; Qt's own box does so only on Windows.
class CopyBoxText : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box == nullptr || event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            return false;
        }
        const QString rule = QStringLiteral("---------------------------\n");
        QGuiApplication::clipboard()->setText(rule + box->windowTitle() + QLatin1Char('\n') + rule + box->text() +
                                              QLatin1Char('\n') + rule + QStringLiteral("OK\n") + rule);
        return true;
    }
};

// Synchronous: runs the box's own loop until the user closes it.
void showErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // The message quotes what the user typed; it is never markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // At a fractional scale a descender can reach a device pixel below the height the label
    // is measured by (Tahoma's g at 125 %), where the label's edge would cut it off.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setContentsMargins(0, 0, 0, 1);
    }
    CopyBoxText copier(&box);
    box.installEventFilter(&copier);
    box.exec();
}

struct PendingErrors {
    std::deque<QString> texts;
    bool showing = false;
};

PendingErrors& pendingErrors() {
    static PendingErrors pending;
    return pending;
}

void showPendingErrors() {
    PendingErrors& pending = pendingErrors();
    if (pending.showing) {
        return;  // the box on screen shows the rest when it closes
    }
    pending.showing = true;
    while (!pending.texts.empty()) {
        const QString text = pending.texts.front();
        pending.texts.pop_front();
        showErrorBox(text);
    }
    pending.showing = false;
}

}  // namespace

void reportError(const Exception& error) {
    // The box shows a long quote shortened and a quote of either direction isolated, so
    // that it comes at once, fits on the screen and reads left to right.
    pendingErrors().texts.push_back(errorBoxText(QString::fromStdU16String(vellaro::displayedMessage(error))));
    // Queued: the event that raised finishes first, whatever it still has to do.
    QMetaObject::invokeMethod(qApp, &showPendingErrors, Qt::QueuedConnection);
}

void discardPendingErrors() {
    pendingErrors().texts.clear();
}

}  // namespace vellaro::ui
