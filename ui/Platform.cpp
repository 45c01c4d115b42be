#include "Platform.h"

#include <cfenv>
#include <deque>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMetaObject>

#include "display.h"

namespace vellaro::ui {

bool maskFloatingPointExceptions() noexcept {
    // Non-stop mode is the portable name for "every exception masked, no flag pending".
    std::fenv_t previous;
    return std::feholdexcept(&previous) == 0;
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
