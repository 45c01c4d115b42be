// Whether the keyboard scheme a test asked for through the scheme theme plugin
// (QT_QPA_PLATFORMTHEME=vellaro-<scheme>) is the one in force: each has a binding of its own.
#pragma once

#include <QByteArray>
#include <QKeySequence>
#include <QtGlobal>

inline bool schemeAskedForIsInForce() {
    const QByteArray theme = qgetenv("QT_QPA_PLATFORMTHEME");
    const auto binds = [](QKeySequence::StandardKey key, QKeyCombination combination) {
        return QKeySequence::keyBindings(key).contains(QKeySequence(combination));
    };
    const bool x11Family = binds(QKeySequence::DeleteCompleteLine, Qt::CTRL | Qt::Key_U);
    if (theme == "vellaro-windows") {
        return binds(QKeySequence::Undo, Qt::ALT | Qt::Key_Backspace) && !x11Family;
    }
    if (theme == "vellaro-kde") {
        return x11Family && binds(QKeySequence::Replace, Qt::CTRL | Qt::Key_R);
    }
    if (theme == "vellaro-gnome") {
        return x11Family && binds(QKeySequence::Replace, Qt::CTRL | Qt::Key_H);
    }
    return x11Family && !binds(QKeySequence::Replace, Qt::CTRL | Qt::Key_R) &&
           !binds(QKeySequence::Replace, Qt::CTRL | Qt::Key_H);
}
