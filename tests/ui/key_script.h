// Key scripts of the editing tests: tokens separated by blanks. 'text' types text; ~text~
// is text an input method commits (a dead key's letter); a key name may carry modifiers,
// C+ (Control), S+ (Shift), CS+ (both): Left, Right, Home, End, BS, Del, Ins, Return, A,
// C, K, U, V, X, Z.
#pragma once

#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace vellaro::test {

struct ScriptStep {
    enum Kind { Key, Type, Commit };
    Kind kind = Key;
    QString text;  // what is typed or committed
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
};

// Calls deliver(const ScriptStep&) for each token of script in turn; a key name the
// scripts do not know fails the test.
template <typename Deliver>
void playScript(const QString& script, Deliver deliver) {
    static const QHash<QString, Qt::Key> keys = {
            {"Left", Qt::Key_Left},    {"Right", Qt::Key_Right}, {"Home", Qt::Key_Home},  {"End", Qt::Key_End},
            {"BS", Qt::Key_Backspace}, {"Del", Qt::Key_Delete},  {"Ins", Qt::Key_Insert}, {"Return", Qt::Key_Return},
            {"A", Qt::Key_A},          {"C", Qt::Key_C},         {"K", Qt::Key_K},        {"U", Qt::Key_U},
            {"V", Qt::Key_V},          {"X", Qt::Key_X},         {"Z", Qt::Key_Z},
    };
    for (const QString& token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ScriptStep step;
        if (token.startsWith(QLatin1Char('\'')) || token.startsWith(QLatin1Char('~'))) {
            step.kind = token.startsWith(QLatin1Char('~')) ? ScriptStep::Commit : ScriptStep::Type;
            step.text = token.mid(1, token.size() - 2);
            deliver(step);
            continue;
        }
        QString name = token;
        if (const qsizetype plus = token.indexOf(QLatin1Char('+')); plus > 0) {
            const QString prefix = token.left(plus);
            step.modifiers.setFlag(Qt::ControlModifier, prefix.contains(QLatin1Char('C')));
            step.modifiers.setFlag(Qt::ShiftModifier, prefix.contains(QLatin1Char('S')));
            name = token.mid(plus + 1);
        }
        QVERIFY2(keys.contains(name), qPrintable(token));
        step.key = keys.value(name);
        deliver(step);
    }
}

// The script's keys and typing as the user gives them to a widget, through the window
// system's key events.
inline void play(QWidget* widget, const QString& script) {
    playScript(script, [widget](const ScriptStep& step) {
        switch (step.kind) {
            case ScriptStep::Type:
                QTest::keyClicks(widget, step.text);
                break;
            case ScriptStep::Commit: {
                QInputMethodEvent commit;
                commit.setCommitString(step.text);
                QCoreApplication::sendEvent(widget, &commit);
                break;
            }
            case ScriptStep::Key:
                QTest::keyClick(widget, step.key, step.modifiers);
                break;
        }
    });
}

}  // namespace vellaro::test
