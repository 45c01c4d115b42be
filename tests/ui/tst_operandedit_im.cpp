// The operand field under input methods, against Qt's line edit: the same input method
// events, in the shapes ibus and fcitx send them, go to both, and the two must end with the
// same text, caret, selection and undo steps. Also what the field draws of a composition.
#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextCharFormat>

#include <random>

#include "OperandEdit.h"
#include "edit_state.h"
#include "pictures.h"

using vellaro::test::describe;
using vellaro::test::editState;
using vellaro::test::picture;
using vellaro::test::pixelsOf;
using vellaro::ui::OperandEdit;

namespace {

using Attributes = QList<QInputMethodEvent::Attribute>;

// One thing that happens to a field: an input method event, a key or a change of focus.
struct Step {
    enum Kind { Im, Key, FocusIn, FocusOut } kind = Im;
    QString preedit;
    Attributes attributes;
    QString commit;
    int replaceFrom = 0;
    int replaceLength = 0;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    QString keyText;
    Qt::FocusReason reason = Qt::OtherFocusReason;
    QString describe() const;
};

QString Step::describe() const {
    switch (kind) {
        case Im: {
            QString attrs;
            for (const auto& a : attributes) {
                attrs += QStringLiteral(" %1:%2+%3").arg(a.type).arg(a.start).arg(a.length);
            }
            return QStringLiteral("im(pre '%1' commit '%2' repl %3,%4%5)")
                    .arg(preedit, commit)
                    .arg(replaceFrom)
                    .arg(replaceLength)
                    .arg(attrs);
        }
        case Key:
            return QStringLiteral("key(%1 %2 '%3')").arg(key, 0, 16).arg(int(modifiers), 0, 16).arg(keyText);
        case FocusIn:
            return QStringLiteral("focus-in(%1)").arg(reason);
        case FocusOut:
            return QStringLiteral("focus-out(%1)").arg(reason);
    }
    return {};
}

QTextCharFormat underlined() {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    return format;
}

// ibus's preedit update: the engine's formats, then the caret it asks for (shown or not).
Step preedit(const QString& text, int caret, bool caretShown = true) {
    Step step;
    step.preedit = text;
    if (!text.isEmpty()) {
        step.attributes.append({QInputMethodEvent::TextFormat, 0, int(text.size()), underlined()});
        step.attributes.append({QInputMethodEvent::Cursor, caret, caretShown ? 1 : 0, {}});
    }
    return step;
}

// The event ibus sends when an engine hides its preedit, on focus-in and on activation:
// no commit, no preedit, no attributes.
Step hidden() {
    return {};
}

Step commit(const QString& text, int replaceFrom = 0, int replaceLength = 0) {
    Step step;
    step.commit = text;
    step.replaceFrom = replaceFrom;
    step.replaceLength = replaceLength;
    return step;
}

Step selection(int start, int length) {
    Step step;
    step.attributes.append({QInputMethodEvent::Selection, start, length, {}});
    return step;
}

Step key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
    Step step;
    step.kind = Step::Key;
    step.key = k;
    step.modifiers = modifiers;
    step.keyText = text;
    return step;
}

Step typed(QChar c) {
    return key(Qt::Key_unknown, {}, QString(c));
}

Step focus(Step::Kind kind, Qt::FocusReason reason) {
    Step step;
    step.kind = kind;
    step.reason = reason;
    return step;
}

void play(QWidget* widget, const Step& step) {
    switch (step.kind) {
        case Step::Im: {
            QInputMethodEvent event(step.preedit, step.attributes);
            event.setCommitString(step.commit, step.replaceFrom, step.replaceLength);
            QCoreApplication::sendEvent(widget, &event);
            break;
        }
        case Step::Key:
            if (step.keyText.isEmpty()) {
                QTest::keyClick(widget, step.key, step.modifiers);
            } else {
                // Any letter, as a keyboard layout types it.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, {}, step.keyText);
                QCoreApplication::sendEvent(widget, &press);
            }
            break;
        case Step::FocusIn:
        case Step::FocusOut: {
            QFocusEvent event(step.kind == Step::FocusIn ? QEvent::FocusIn : QEvent::FocusOut, step.reason);
            QCoreApplication::sendEvent(widget, &event);
            break;
        }
    }
}

// A line edit and a field side by side in one window, given the same steps.
class Pair {
public:
    Pair() {
        auto* layout = new QHBoxLayout(&window_);
        line_ = new QLineEdit;
        field_ = new OperandEdit;
        layout->addWidget(line_);
        layout->addWidget(field_);
        window_.resize(400, 60);
        window_.show();
    }
    void reset(const QString& text) {
        // Neither drops a composition when its text is set.
        play(line_, hidden());
        play(field_, hidden());
        line_->setText(text);
        field_->setText(text);
    }
    // Plays the steps on both; returns the first difference, or an empty string.
    QString differenceAfter(const QList<Step>& steps, bool undoSteps) {
        QString script;
        for (Step step : steps) {
            fitReplacement(step);
            if (step.kind == Step::FocusIn && step.reason != Qt::ActiveWindowFocusReason) {
                // Focus comes from elsewhere, which took it away first.
                const Step out = focus(Step::FocusOut, step.reason);
                play(line_, out);
                play(field_, out);
            }
            script += step.describe() + QLatin1Char(' ');
            play(line_, step);
            play(field_, step);
            if (editState(*line_) != editState(*field_)) {
                return script + QStringLiteral("\n  line edit: ") + describe(editState(*line_)) +
                       QStringLiteral("\n  field:     ") + describe(editState(*field_));
            }
        }
        // The undo steps, one by one: each must bring back the same text.
        for (int n = 0; undoSteps && line_->isUndoAvailable() && n < 40; ++n) {
            script += QStringLiteral("undo ");
            line_->undo();
            field_->undo();
            if (editState(*line_).text != editState(*field_).text ||
                editState(*line_).undo != editState(*field_).undo) {
                return script + QStringLiteral("\n  line edit: ") + describe(editState(*line_)) +
                       QStringLiteral("\n  field:     ") + describe(editState(*field_));
            }
        }
        return {};
    }
    OperandEdit* field() { return field_; }

private:
    // A method replaces text it was given, around the caret: the range is kept within the
    // text that is left once the selection goes. (Past the end the line edit pads the text
    // with blanks, or replaces nothing but keeps a selection beyond the text; no method
    // asks for either.)
    void fitReplacement(Step& step) const {
        if (step.kind != Step::Im || (step.replaceLength == 0 && step.replaceFrom == 0)) {
            return;
        }
        const int start = line_->hasSelectedText() ? line_->selectionStart() : line_->cursorPosition();
        const int rest = int(line_->text().size() - line_->selectedText().size());
        step.replaceFrom = std::clamp(step.replaceFrom, -start, rest - start);
        step.replaceLength = std::clamp(step.replaceLength, 0, rest - start - step.replaceFrom);
    }

    QWidget window_;
    QLineEdit* line_ = nullptr;
    OperandEdit* field_ = nullptr;
};

}  // namespace

class OperandEditImTest : public QObject {
    Q_OBJECT

private slots:
    void asIbusSendsThem_data();
    void asIbusSendsThem();
    void seededAgainstLineEdit();
    void commitIsOneUndoStep();
    void clickDuringComposition();
    void drawsTheMethodsFormatting();
    void caretWhereTheMethodAsks();
};

void OperandEditImTest::asIbusSendsThem_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("sameUndoSteps");

    const Step tab = focus(Step::FocusIn, Qt::TabFocusReason);
    const Step backtab = focus(Step::FocusIn, Qt::BacktabFocusReason);
    const Step away = focus(Step::FocusOut, Qt::ActiveWindowFocusReason);
    const Step back = focus(Step::FocusIn, Qt::ActiveWindowFocusReason);
    QTest::newRow("Tab into a filled field, the engine hides its preedit")
            << "12,5" << QList<Step>{tab, hidden()} << "12,5"
            << "12,5" << true;
    QTest::newRow("Shift+Tab, the same") << "12,5" << QList<Step>{backtab, hidden(), hidden()} << "12,5"
                                         << "12,5" << true;
    QTest::newRow("window left and activated again with the text selected")
            << "12,5" << QList<Step>{tab, hidden(), away, hidden(), back, hidden()} << "12,5"
            << "12,5" << true;
    QTest::newRow("an empty preedit with the caret attribute only")
            << "12,5"
            << QList<Step>{tab, Step{Step::Im, {}, {{QInputMethodEvent::Cursor, 0, 1, {}}}, {}, 0, 0, {}, {}, {}, {}}}
            << "12,5"
            << "12,5" << true;
    // The line edit undoes a selection typed over and what was typed as one step; the
    // field's editing model groups these steps, for keys and methods alike.
    QTest::newRow("Hangul typed over the selection")
            << "12,5" << QList<Step>{tab,          hidden(),      preedit("ㅎ", 1), preedit("하", 1), preedit("한", 1),
                                     commit("한"), preedit("", 0)}
            << "한"
            << "" << true;
    QTest::newRow("Hangul, two syllables, the second commits the first")
            << "1" << QList<Step>{preedit("ㄱ", 1), preedit("가", 1), commit("가"), preedit("ㄴ", 1), commit("ㄴ")}
            << "1가ㄴ"
            << "" << true;
    QTest::newRow("Pinyin composed, then its candidate")
            << "7" << QList<Step>{preedit("n", 1), preedit("ni", 2), preedit("ni", 2, false), commit("你"), hidden()}
            << "7你"
            << "" << true;
    QTest::newRow("the method selects") << "12345" << QList<Step>{selection(1, 2)} << "12345"
                                        << "23" << true;
    QTest::newRow("the method selects backwards") << "12345" << QList<Step>{selection(4, -3)} << "12345"
                                                  << "234" << true;
    QTest::newRow("the method deselects") << "12345" << QList<Step>{tab, selection(2, 0)} << "12345"
                                          << "" << true;
    Step selectingWhileComposing = preedit("ni", 2);
    selectingWhileComposing.attributes.append({QInputMethodEvent::Selection, 0, 2, {}});
    QTest::newRow("the same composition again keeps a selection the method made")
            << "12345" << QList<Step>{preedit("ni", 2), selectingWhileComposing, preedit("ni", 1)} << "12345"
            << "12" << true;
    QTest::newRow("surrounding text deleted") << "12345" << QList<Step>{commit("", -2, 2)} << "123"
                                              << "" << true;
    QTest::newRow("surrounding text replaced") << "12345" << QList<Step>{commit("x", -3, 1)} << "12x45"
                                               << "" << true;
}

void OperandEditImTest::asIbusSendsThem() {
    QFETCH(QString, initial);
    QFETCH(QList<Step>, steps);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(bool, sameUndoSteps);
    Pair pair;
    pair.reset(initial);
    const QString difference = pair.differenceAfter(steps, sameUndoSteps);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    pair.reset(initial);
    for (const Step& step : steps) {
        play(pair.field(), step);
    }
    QCOMPARE(pair.field()->text(), text);
    QCOMPARE(pair.field()->selectedText(), selected);
}

// Thousands of seeded scripts of input method events, caret keys, typing and focus changes.
void OperandEditImTest::seededAgainstLineEdit() {
    const QString pool = QStringLiteral("1a,. й가");
    const QStringList composing = {QStringLiteral("ㅎ"), QStringLiteral("한"), QStringLiteral("ni"),
                                   QStringLiteral("ā"), QStringLiteral("xy")};
    // Left and Right on a selection follow the keyboard scheme in the line edit; the editing
    // model's own comparison holds them.
    const QList<Step> keys = {key(Qt::Key_Left, Qt::ShiftModifier),
                              key(Qt::Key_Right, Qt::ShiftModifier),
                              key(Qt::Key_Home),
                              key(Qt::Key_End),
                              key(Qt::Key_Backspace),
                              key(Qt::Key_Delete),
                              key(Qt::Key_A, Qt::ControlModifier)};
    Pair pair;
    int differences = 0;
    constexpr int Scripts = 3000;
    for (int seed = 0; seed < Scripts; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        QString initial;
        for (int i = pick(6); i > 0; --i) {
            initial += pool[pick(int(pool.size()))];
        }
        QList<Step> steps;
        bool composingNow = false;
        // Half the scripts are of input method events and focus changes alone.
        const bool imOnly = seed % 2 == 0;
        for (int n = 1 + pick(10); n > 0; --n) {
            const int what = pick(imOnly ? 6 : 9);
            if (what == 0) {
                steps.append(hidden());
                composingNow = false;
            } else if (what == 1) {
                const QString text = composing[pick(int(composing.size()))];
                steps.append(preedit(text, pick(int(text.size()) + 1), pick(2) == 0));
                composingNow = true;
            } else if (what == 2) {
                steps.append(commit(composing[pick(int(composing.size()))]));
                composingNow = false;
            } else if (what == 3) {
                steps.append(commit(pick(2) ? QString() : QString(pool[pick(int(pool.size()))]), pick(6) - 3, pick(4)));
                composingNow = false;
            } else if (what == 4) {
                steps.append(selection(pick(8) - 1, pick(7) - 3));
            } else if (what == 5) {
                steps.append(focus(Step::FocusIn, pick(2) ? Qt::TabFocusReason : Qt::ActiveWindowFocusReason));
            } else if (composingNow) {
                steps.append(commit(QStringLiteral("z")));
                composingNow = false;
            } else if (what == 6) {
                steps.append(keys[pick(int(keys.size()))]);
            } else if (what == 7) {
                steps.append(typed(pool[pick(int(pool.size()))]));
            } else {
                steps.append(focus(Step::FocusOut, pick(2) ? Qt::ActiveWindowFocusReason : Qt::TabFocusReason));
            }
        }
        pair.reset(initial);
        const QString difference = pair.differenceAfter(steps, true);
        if (!difference.isEmpty()) {
            if (++differences <= 5) {
                qWarning("seed %d, '%s': %s", seed, qPrintable(initial), qPrintable(difference));
            }
        }
    }
    qInfo("%d scripts compared, %d differences", Scripts, differences);
    QCOMPARE(differences, 0);
}

void OperandEditImTest::commitIsOneUndoStep() {
    OperandEdit field;
    field.setText(QStringLiteral("12"));
    for (const Step& step : {preedit("ㅎ", 1), preedit("한", 1), commit("한"), preedit("", 0)}) {
        play(&field, step);
    }
    QCOMPARE(field.text(), QStringLiteral("12한"));
    field.undo();
    QCOMPARE(field.text(), QStringLiteral("12"));
    QVERIFY(!field.isUndoAvailable());
    field.redo();
    QCOMPARE(field.text(), QStringLiteral("12한"));
}

// Offscreen there is no input method to commit: the composition goes, as in the line edit,
// and the caret lands where the click was. Under a real method, the e2e tests see the commit.
void OperandEditImTest::clickDuringComposition() {
    Pair pair;
    pair.reset(QStringLiteral("1234"));
    OperandEdit* field = pair.field();
    field->setCursorPosition(1);
    play(field, preedit("한", 1));
    QCOMPARE(field->preeditText(), QStringLiteral("한"));
    const QRect last = field->characterRect(3);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(last.right() + 1, last.center().y()));
    QVERIFY(field->preeditText().isEmpty());
    QCOMPARE(field->text(), QStringLiteral("1234"));
    QCOMPARE(field->cursorPosition(), 4);
}

void OperandEditImTest::drawsTheMethodsFormatting() {
    OperandEdit field;
    field.resize(105, 40);
    field.setText(QStringLiteral("1"));
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    const QRgb marked = qRgb(0x12, 0xC0, 0x34);
    QTextCharFormat format;
    format.setBackground(QColor(marked));
    Step step = preedit("ni", 2);
    step.attributes[0].value = format;
    play(&field, step);
    QVERIFY2(pixelsOf(picture(&field), marked) > 20, "the method's background is not drawn");

    // Without formats of its own the composition is drawn as plain text, as in the line edit.
    Step plain = step;
    plain.attributes.removeFirst();
    play(&field, plain);
    QCOMPARE(pixelsOf(picture(&field), marked), 0);
    QCOMPARE(field.preeditText(), QStringLiteral("ni"));
}

void OperandEditImTest::caretWhereTheMethodAsks() {
    QWidget window;
    auto* field = new OperandEdit(&window);
    field->setGeometry(0, 0, 105, 40);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    field->setText(QStringLiteral("1"));
    play(field, preedit("abc", 0));
    const int atStart = field->cursorRect().center().x();
    play(field, preedit("abc", 3));
    const int atEnd = field->cursorRect().center().x();
    QVERIFY2(atEnd > atStart + 10, qPrintable(QStringLiteral("%1 %2").arg(atStart).arg(atEnd)));
    QCOMPARE(field->inputMethodQuery(Qt::ImCursorRectangle).toRect(), field->cursorRect());

    // A method that asks for no caret gets none: wherever it would be, the picture is the same.
    play(field, preedit("abc", 3, false));
    const QImage without = picture(field);
    play(field, preedit("abc", 0, false));
    QCOMPARE(picture(field), without);
    play(field, preedit("abc", 3, true));
    QVERIFY(picture(field) != without);
}

QTEST_MAIN(OperandEditImTest)
#include "tst_operandedit_im.moc"
