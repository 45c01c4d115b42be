/*
 * Builds a menu for one use and stays in it until the user chooses or dismisses it.
 */
#include "EditMenu.h"

#include <QMenu>

namespace vellaro::ui {

void showEditMenu(QWidget* owner, const EditEntry (&entries)[5], const QPoint& globalPos) {
    QMenu menu(owner);
    for (const EditEntry& entry : entries) {
        // The array is taken by reference, so an address is enough to tell the fifth entry.
        if (&entry == &entries[4]) {
            menu.addSeparator();
        }
        QAction* action = menu.addAction(editMenuLabel(entry.text));
        action->setEnabled(entry.enabled);
        QObject::connect(action, &QAction::triggered, owner, entry.run);
    }
    menu.exec(globalPos);
}

}  // namespace vellaro::ui
