// The installer and the uninstaller look for these mutexes and ask the user to close the program
// before they touch its files.
#include "Session.h"

#include <windows.h>

namespace vellaro::ui {

void announceRunning() noexcept {
    // Global\ is seen from every session; the local name covers a Global\ name another user
    // holds and this one may not open. Windows closes the handles when the process ends.
    ::CreateMutexW(nullptr, FALSE, L"Global\\Vellaro-Running");
    ::CreateMutexW(nullptr, FALSE, L"Vellaro-Running");
}

}  // namespace vellaro::ui
