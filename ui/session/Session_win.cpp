// The session on Windows: the console's control events and the end of the desktop session
// ask the program to go as a close does. There is no "no display" case here.
#include "Session.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>

namespace vellaro::ui {

// Reaches the request handling of TerminationRequests from the console's and the session's handlers.
struct TerminationDelivery {
    // From any thread: has the event loop call the current TerminationRequests once.
    static void post();
    // On the main thread, at once.
    static void now(TerminationRequests& requests);
    // After the session's end has closed the window.
    static void sessionEnded(TerminationRequests& requests);
};

DisplayRequired::DisplayRequired() = default;
DisplayRequired::~DisplayRequired() = default;

namespace {

// The console calls its handlers on a thread of its own; the window lives on the main one.
std::mutex requestsMutex;
TerminationRequests* currentRequests = nullptr;
// A request is on its way to the event loop: more of them in the meantime are one burst.
std::atomic<bool> requestPending{false};

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            TerminationDelivery::post();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            TerminationDelivery::post();
            // Windows ends the process as soon as this returns, with a status of its own. Waiting
            // here lets main() close the window and end the process with 0 first.
            ::Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

// The session ends once every program has answered WM_ENDSESSION, and the process may be
// gone any moment after: the window is closed before the message is answered. Qt itself has
// answered WM_QUERYENDSESSION (the program has nothing to save, so it never objects).
class SessionEndFilter : public QAbstractNativeEventFilter {
public:
    explicit SessionEndFilter(TerminationRequests& requests) : requests_(requests) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_ENDSESSION && msg->wParam != FALSE) {
            closeNow();
        }
        return false;  // Qt goes on with its own handling (aboutToQuit, quit)
    }

private:
    void closeNow();

    TerminationRequests& requests_;
    bool ended_ = false;
};

}  // namespace

void TerminationDelivery::post() {
    const std::lock_guard lock(requestsMutex);
    if (currentRequests == nullptr || requestPending.exchange(true)) {
        return;
    }
    TerminationRequests* requests = currentRequests;
    // Queued to the object: dropped if it is destroyed before the loop gets to it.
    const auto drain = [requests] { requests->drain(); };
    QMetaObject::invokeMethod(requests, drain, Qt::QueuedConnection);
}

void TerminationDelivery::now(TerminationRequests& requests) {
    requestPending = true;
    requests.drain();
}

void TerminationDelivery::sessionEnded(TerminationRequests& requests) {
    if (requests.sessionEndAction_) {
        requests.sessionEndAction_();
    }
}

namespace {

void SessionEndFilter::closeNow() {
    // The message comes once for every top-level window; the first one closes them all.
    if (!ended_) {
        ended_ = true;
        TerminationDelivery::now(requests_);
        TerminationDelivery::sessionEnded(requests_);
    }
}

bool consoleHandlerSet = false;

// The window is closed and nothing is left to save: Qt's teardown would only race the
// session, which kills a process still running after the answer, with a status of its own.
void endProcessWithSuccess() {
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), 0);
}

}  // namespace

void holdTerminationSignals() {
    if (!consoleHandlerSet) {
        consoleHandlerSet = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != FALSE;
    }
}

TerminationRequests::TerminationRequests(std::function<void()> onRequest, QObject* parent)
    : QObject(parent), onRequest_(std::move(onRequest)) {
    holdTerminationSignals();
    {
        const std::lock_guard lock(requestsMutex);
        currentRequests = this;
        requestPending = false;
    }
    if (QCoreApplication* application = QCoreApplication::instance()) {
        sessionEnd_ = std::make_unique<SessionEndFilter>(*this);
        sessionEndAction_ = endProcessWithSuccess;
        application->installNativeEventFilter(sessionEnd_.get());
    }
    active_ = consoleHandlerSet;
}

// The console handler stays: a request from now on finds no one and is dropped.
TerminationRequests::~TerminationRequests() {
    if (sessionEnd_ != nullptr && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(sessionEnd_.get());
    }
    const std::lock_guard lock(requestsMutex);
    if (currentRequests == this) {
        currentRequests = nullptr;
    }
}

void TerminationRequests::drain() {
    if (requestPending.exchange(false)) {
        onRequest_();
    }
}

}  // namespace vellaro::ui
