// The edit menu that the log and the operand fields share.
#pragma once

#include <functional>

#include <QCoreApplication>
#include <QKeySequence>
#include <QString>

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

// What the menu shows for an entry's text: Qt's text editors' mnemonic and, after a tab,
// the first key the desktop binds to it, unless the application hides shortcuts in
// context menus. Delete has neither, as in those editors.
inline QString editMenuLabel(const char* text) {
    struct Label {
        const char* text;
        const char* shown;
        QKeySequence::StandardKey key;
    };
    static constexpr Label labels[] = {
            {"Cut", "Cu&t", QKeySequence::Cut},
            {"Copy", "&Copy", QKeySequence::Copy},
            {"Paste", "&Paste", QKeySequence::Paste},
            {"Delete", "Delete", QKeySequence::UnknownKey},
            {"Select All", "Select All", QKeySequence::SelectAll},
    };
    for (const Label& label : labels) {
        if (qstrcmp(label.text, text) != 0) {
            continue;
        }
        QString shown = QString::fromLatin1(label.shown);
        const QKeySequence key(label.key);
        if (!key.isEmpty() && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)) {
            shown += u'\t' + key.toString(QKeySequence::NativeText);
        }
        return shown;
    }
    return QString::fromLatin1(text);
}

}  // namespace vellaro::ui
