// What the window needs of the process around it: the floating-point environment,
// the format settings taken from the user's locale, the application's identity and
// the one place where errors reach the user.
#pragma once

#include <QFont>
#include <QString>
#include <QStringView>

#include "vellaro/conversion.h"
#include "vellaro/exceptions.h"

class QLocale;

namespace vellaro::ui {

// Masks every floating-point exception and clears the pending flags, so that no
// operation ever traps. Call it first thing in main(), before any window exists.
// Returns false when the environment could not be changed.
bool maskFloatingPointExceptions() noexcept;

// The separator that reading and writing use for a locale's decimal point: the point
// itself when it is exactly one UTF-16 code unit, else the full stop.
char16_t decimalSeparatorFrom(QStringView localeDecimalPoint) noexcept;
TFormatSettings formatSettingsFor(const QLocale& locale);

// The settings of the user's locale (QLocale::system()). The program builds them once,
// before its window exists, and never again: a change of the regional settings while
// it runs takes effect at the next start.
TFormatSettings systemFormatSettings();

// "Segoe UI" where it is installed, else the desktop's sans-serif; 12 logical pixels.
QFont defaultFont();

// Name, version, desktop id and icon of the application. Needs the application object.
void describeApplication();

inline constexpr char16_t DesktopFileName[] = u"org.vellaro.Vellaro";

// The text an error box shows for an exception's message: the message with one full
// stop appended when its last character lies above U+002E.
QString errorBoxText(const QString& message);

// Reports an error that ended an event handler, its message displayed as
// vellaro::displayedMessage() shows it. The box comes up only after the event
// that raised it has been processed completely (for a click: the button is up and the
// mouse released); errors reported while a box is up wait for it and follow in turn.
void reportError(const Exception& error);

// Forgets the errors that are waiting for the box on screen to close; that box stays.
void discardPendingErrors();

}  // namespace vellaro::ui
