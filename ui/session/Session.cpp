#include "Session.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QSocketNotifier>
#include <QtGlobal>

namespace vellaro::ui {

namespace {

// --- no display ---------------------------------------------------------------------------

struct HeldMessage {
    QtMsgType type;
    // Qt's contexts point at string literals, which outlive the program's start-up.
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage>* heldMessages = nullptr;

bool isPlatformFailure(QtMsgType type, const QString& text) {
    return type == QtFatalMsg && text.contains(QLatin1String("platform plugin"));
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (isPlatformFailure(type, text)) {
        const QByteArray line = noDisplayLine();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        std::fflush(stderr);
        std::_Exit(1);  // nothing has been built that needs tearing down
    }
    if (type == QtFatalMsg) {
        previousHandler(type, context, text);  // any other fatal error stays Qt's
        return;
    }
    heldMessages->push_back({type, context.file, context.line, context.function, context.category, text});
}

void passOn(const HeldMessage& message) {
    const QMessageLogContext context(message.file, message.line, message.function, message.category);
    previousHandler(message.type, context, message.text);
}

QByteArray describeVariable(const char* name) {
    const QByteArray value = qgetenv(name);
    return QByteArray(name) + (value.isEmpty() ? QByteArray(" is not set") : "=" + value);
}

}  // namespace

QByteArray noDisplayLine() {
    return "vellaro: cannot open a display: " + describeVariable("DISPLAY") + ", " +
           describeVariable("WAYLAND_DISPLAY") + "\n";
}

DisplayRequired::DisplayRequired() {
    heldMessages = new std::vector<HeldMessage>;
    previousHandler = qInstallMessageHandler(holdMessage);
}

DisplayRequired::~DisplayRequired() {
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& message : *heldMessages) {
        passOn(message);
    }
    delete heldMessages;
    heldMessages = nullptr;
}

// --- termination signals ------------------------------------------------------------------

namespace {

constexpr int TerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Made once and never closed: a signal may come at any moment until the process is gone.
int signalPipe[2] = {-1, -1};

extern "C" void noteSignal(int number) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(number);
    // A full pipe already holds a request: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Caught rather than ignored: an ignored SIGPIPE would stay ignored in the programs started
// from here (the browser), a caught one goes back to its default in them.
extern "C" void dropSignal(int) {}

bool setHandler(int number, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(number, &action, nullptr) == 0;
}

// Puts /dev/null in place of a closed standard input, output or error. Else the next file
// the process opens takes that number, and what is written to "stderr" lands there: Qt's
// warnings went into the X connection, and the window stopped answering.
void keepStandardStreamsOpen() {
    for (int number = STDIN_FILENO; number <= STDERR_FILENO; ++number) {
        if (::fcntl(number, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number: this one, as those below it are open by now.
            const int opened = ::open("/dev/null", O_RDWR);
            if (opened != number && opened != -1) {
                ::close(opened);
            }
        }
    }
}

}  // namespace

void holdTerminationSignals() {
    keepStandardStreamsOpen();
    setHandler(SIGPIPE, dropSignal);
    if (signalPipe[0] != -1) {
        return;
    }
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;  // the signals keep their default effect
    }
    for (const int number : TerminationSignals) {
        setHandler(number, noteSignal);
    }
}

TerminationRequests::TerminationRequests(std::function<void()> onRequest, QObject* parent)
    : QObject(parent), onRequest_(std::move(onRequest)) {
    holdTerminationSignals();
    if (signalPipe[0] == -1) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationRequests::drain);
}

// The handlers stay: a signal from now on lands in the pipe, which nobody reads any more.
TerminationRequests::~TerminationRequests() = default;

void TerminationRequests::drain() {
    char bytes[64];
    bool requested = false;
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        requested = true;
    }
    if (requested) {
        onRequest_();
    }
}

}  // namespace vellaro::ui
