// The edit menu that the log and the operand fields share.
#pragma once

#include <functional>

class QPoint;
class QWidget;

namespace vellaro::ui {

// One entry of an edit menu: its text, whether it applies now, and what it does.
struct EditEntry {
    const char* text;
    bool enabled;
    std::function<void()> run;
};

// Offers "Cut", "Copy", "Paste", "Delete" and "Select All" in this order, Select All set
// apart, and nothing else; runs the chosen one.
void showEditMenu(QWidget* owner, const EditEntry (&entries)[5], const QPoint& globalPos);

}  // namespace vellaro::ui
