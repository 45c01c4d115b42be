// How the program meets the desktop session around it: a display to open at start-up,
// and the signals with which a session, a terminal or a shutdown ask it to go.
#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

namespace vellaro::ui {

// While it lives, Qt's failure to open any platform at all (no display server, or none
// that answers) ends the program with status 1 and one line on stderr, such as
// "vellaro: cannot open a display: DISPLAY is not set, WAYLAND_DISPLAY is not set",
// instead of Qt's abort. Qt makes the attempts itself, so no platform is guessed here.
// What Qt says meanwhile is held back and passed on once the application exists.
// Create it just before the QApplication and drop it right after.
class DisplayRequired {
public:
    DisplayRequired();
    ~DisplayRequired();
    DisplayRequired(const DisplayRequired&) = delete;
    DisplayRequired& operator=(const DisplayRequired&) = delete;
};

// The line printed when no display can be opened, for the environment as it is now.
QByteArray noDisplayLine();

// Calls onRequest in the event loop for each SIGTERM, SIGINT or SIGHUP, which then no
// longer end the process. The signal handler only writes to a pipe; the loop reads it.
// One at a time; the default handling comes back when it is destroyed.
class TerminationRequests : public QObject {
    Q_OBJECT
public:
    explicit TerminationRequests(std::function<void()> onRequest, QObject* parent = nullptr);
    ~TerminationRequests() override;
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    // Whether the handlers are in place: false if the pipe could not be made.
    bool active() const noexcept { return notifier_ != nullptr; }

private:
    void drain();

    std::function<void()> onRequest_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vellaro::ui
