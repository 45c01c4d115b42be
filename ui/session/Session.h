// How the program meets the desktop session around it: a display to open at start-up,
// and the signals with which a session, a terminal or a shutdown ask it to go.
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QtGlobal>

class QAbstractNativeEventFilter;
class QSocketNotifier;

namespace vellaro::ui {

// While it lives, Qt's failure to open any platform at all (no display server, or none
// that answers) ends the program with status 1 and one line on stderr, such as
// "vellaro: cannot open a display: DISPLAY is not set, WAYLAND_DISPLAY is not set",
// instead of Qt's abort. Qt makes the attempts itself, so no platform is guessed here.
// What Qt says meanwhile is held back and passed on once the application exists.
// Create it just before the QApplication and drop it right after. On Windows, where the
// desktop is always there, it does nothing.
class DisplayRequired {
public:
    DisplayRequired();
    ~DisplayRequired();
    DisplayRequired(const DisplayRequired&) = delete;
    DisplayRequired& operator=(const DisplayRequired&) = delete;
};

#if !defined(Q_OS_WIN)
// The line printed when no display can be opened, for the environment as it is now.
QByteArray noDisplayLine();
#endif

// Turns SIGTERM, SIGINT and SIGHUP into requests for TerminationRequests, and keeps a write
// to a broken pipe (standard output or error that nobody reads) from ending the process: it
// fails with EPIPE instead. Call it first thing in main(), before the QApplication. The
// handlers stay for the rest of the process, so a signal that comes while Qt tears down, or
// after, no longer ends it: closing the window remains the only way out, with status 0.
// If the handlers cannot be set, the signals keep their default effect.
// On Windows the same holds for the console's Ctrl+C, Ctrl+Break and close, log-off and
// shut-down events; the session's end (WM_ENDSESSION) reaches TerminationRequests as well.
void holdTerminationSignals();

// Calls onRequest in the event loop for each burst of SIGTERM, SIGINT or SIGHUP held by
// holdTerminationSignals(). The signal handler only writes to a pipe; the loop reads it.
// One at a time; once it is destroyed, further signals are held and ignored.
class TerminationRequests : public QObject {
    Q_OBJECT
public:
    explicit TerminationRequests(std::function<void()> onRequest, QObject* parent = nullptr);
    ~TerminationRequests() override;
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    // Whether requests are delivered: false if the handlers could not be set.
    bool active() const noexcept {
#if defined(Q_OS_WIN)
        return active_;
#else
        return notifier_ != nullptr;
#endif
    }

#if defined(Q_OS_WIN)
    // What follows once the session's end has closed the window, before the message is
    // answered. The session may end the process with a status of its own any moment after
    // the answer, so by default the process ends there with 0; a test puts its own in.
    void setSessionEndAction(std::function<void()> action) {
        sessionEndAction_ = std::move(action);
    }
#endif

private:
    void drain();

    std::function<void()> onRequest_;
#if defined(Q_OS_WIN)
    friend struct TerminationDelivery;
    std::unique_ptr<QAbstractNativeEventFilter> sessionEnd_;
    std::function<void()> sessionEndAction_;
    bool active_ = false;
#else
    std::unique_ptr<QSocketNotifier> notifier_;
#endif
};

#if defined(Q_OS_WIN)
// Tells the installer and the uninstaller that the program is running (the mutexes
// Global\Vellaro-Running and Vellaro-Running, held until the process ends). Call it first
// thing in main().
void announceRunning() noexcept;
#endif

}  // namespace vellaro::ui
