#include <optional>

#include <QApplication>

#include "Platform.h"
#include "Session.h"
#include "Unit6.h"

namespace {

// A close requested by the session is a close like any other: an error box that is up
// goes away unanswered, the errors still waiting for it are dropped, the window closes.
void closeForSession() {
    vellaro::ui::discardPendingErrors();
    QApplication::closeAllWindows();
}

}  // namespace

int main(int argc, char* argv[]) {
#if defined(Q_OS_WIN)
    vellaro::ui::announceRunning();  // first: an installer that finds no mutex replaces the files
#endif
    vellaro::ui::holdTerminationSignals();  // before Qt starts, until the process is gone
    vellaro::ui::maskFloatingPointExceptions();
    const vellaro::TFormatSettings FormatSettings = vellaro::ui::systemFormatSettings();

    std::optional<vellaro::ui::DisplayRequired> displayRequired(std::in_place);
    QApplication application(argc, argv);
    displayRequired.reset();
    vellaro::ui::describeApplication();
    const vellaro::ui::TerminationRequests terminationRequests(closeForSession);

    TForm4 Form4(FormatSettings);
    Form4.show();
    QApplication::exec();
    return 0;  // closing the window is the only way out, and it is no failure
}
