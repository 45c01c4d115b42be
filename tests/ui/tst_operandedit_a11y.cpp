// What a screen reader hears from the operand field, against Qt's line edit: the same seeded
// key scripts played on both, the accessibility events each sends after every key and the
// answers to the text queries compared. Two differences are the field's on purpose: it
// tells of the caret moving on Shift+arrows and of the text an undo changes, both of which
// the line edit leaves out; its character extents are exact (not compared here).
#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <random>

#include "OperandEdit.h"

using vellaro::ui::OperandEdit;

namespace {

QObject* lineSource = nullptr;
QObject* fieldSource = nullptr;
QStringList lineEvents;
QStringList fieldEvents;

QString describe(QAccessibleEvent* event) {
    switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
            return QStringLiteral("insert %1 '%2'").arg(e->changePosition()).arg(e->textInserted());
        }
        case QAccessible::TextRemoved: {
            auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
            return QStringLiteral("remove %1 '%2'").arg(e->changePosition()).arg(e->textRemoved());
        }
        case QAccessible::TextUpdated: {
            auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
            return QStringLiteral("update %1 '%2' '%3'")
                    .arg(e->changePosition())
                    .arg(e->textRemoved(), e->textInserted());
        }
        case QAccessible::TextCaretMoved:
            return QStringLiteral("caret %1").arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
        case QAccessible::TextSelectionChanged: {
            auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
            // The caret rides along: the line edit sends no caret event while a selection stands.
            return QStringLiteral("selection %1-%2 caret %3")
                    .arg(e->selectionStart())
                    .arg(e->selectionEnd())
                    .arg(e->cursorPosition());
        }
        case QAccessible::Focus:
            return QStringLiteral("focus");
        default:
            return QStringLiteral("event %1").arg(int(event->type()));
    }
}

void record(QAccessibleEvent* event) {
    if (event->object() == lineSource) {
        lineEvents.append(describe(event));
    } else if (event->object() == fieldSource) {
        fieldEvents.append(describe(event));
    }
}

bool isTextChange(const QString& event) {
    return event.startsWith(QLatin1String("insert")) || event.startsWith(QLatin1String("remove")) ||
           event.startsWith(QLatin1String("update"));
}

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

QString name(const Key& k) {
    return k.text.isEmpty() ? QKeySequence(int(k.modifiers) | k.key).toString() : QLatin1Char('\'') + k.text + '\'';
}

void press(QWidget* widget, const Key& k) {
    if (k.text.isEmpty()) {
        QTest::keyClick(widget, k.key, k.modifiers);
    } else {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, {}, k.text);
        QCoreApplication::sendEvent(widget, &event);
    }
}

// Everything the text interface answers, offset by offset.
QStringList answers(QAccessibleInterface* accessible) {
    QAccessibleTextInterface* text = accessible->textInterface();
    QStringList out;
    const int count = text->characterCount();
    out << QStringLiteral("count %1 caret %2 text '%3'")
                    .arg(count)
                    .arg(text->cursorPosition())
                    .arg(text->text(0, count));
    out << QStringLiteral("selections %1").arg(text->selectionCount());
    for (int i = 0; i < text->selectionCount(); ++i) {
        int start = 0;
        int end = 0;
        text->selection(i, &start, &end);
        out << QStringLiteral("selection %1-%2").arg(start).arg(end);
    }
    for (int offset = 0; offset <= count; ++offset) {
        // By character and by line. Qt 6.4's word search, the one the line edit's interface and
        // the field's share, does not return on some texts (",й2ß" at 0): not asked here.
        for (const auto boundary : {QAccessible::CharBoundary, QAccessible::LineBoundary}) {
            int start = 0;
            int end = 0;
            const QString at = text->textAtOffset(offset, boundary, &start, &end);
            out << QStringLiteral("at %1 %2 '%3' %4-%5").arg(offset).arg(boundary).arg(at).arg(start).arg(end);
            const QString before = text->textBeforeOffset(offset, boundary, &start, &end);
            out << QStringLiteral("before %1 %2 '%3' %4-%5").arg(offset).arg(boundary).arg(before).arg(start).arg(end);
            const QString after = text->textAfterOffset(offset, boundary, &start, &end);
            out << QStringLiteral("after %1 %2 '%3' %4-%5").arg(offset).arg(boundary).arg(after).arg(start).arg(end);
        }
    }
    return out;
}

}  // namespace

class OperandEditA11yTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameEventsAsTheLineEdit();
    void noSelectionNewsWithoutASelection();
    void wordsAsTheLineEditFindsThem();
    void wordsWhereTheLineEditHangs_data();
    void wordsWhereTheLineEditHangs();
};

void OperandEditA11yTest::initTestCase() {
    // The controls send events only while accessibility is on, as when a screen reader
    // runs; the handler then takes each event as the platform's bridge would.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
    QAccessible::installUpdateHandler(record);
}

void OperandEditA11yTest::sameEventsAsTheLineEdit() {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* line = new QLineEdit;
    auto* field = new OperandEdit;
    layout->addWidget(line);
    layout->addWidget(field);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    lineSource = line;
    fieldSource = field;
    QAccessibleInterface* lineAccessible = QAccessible::queryAccessibleInterface(line);
    QAccessibleInterface* fieldAccessible = QAccessible::queryAccessibleInterface(field);

    // Keys on which the two edit alike; word steps, undo grouping and Left/Right on a
    // selection are the editing model's and have their own comparison.
    const QList<Key> keys = {
            {Qt::Key_Backspace, {}, {}},
            {Qt::Key_Delete, {}, {}},
            {Qt::Key_Home, {}, {}},
            {Qt::Key_End, {}, {}},
            {Qt::Key_Left, Qt::ShiftModifier, {}},
            {Qt::Key_Right, Qt::ShiftModifier, {}},
            {Qt::Key_Home, Qt::ShiftModifier, {}},
            {Qt::Key_End, Qt::ShiftModifier, {}},
            {Qt::Key_A, Qt::ControlModifier, {}},
            {Qt::Key_Return, {}, {}},
    };
    // Left to right: the arrows' visual steps in bidirectional text are the editing model's.
    const QString letters = QStringLiteral("12,5 e-йß");
    constexpr int Scripts = 1000;
    int compared = 0;
    int differences = 0;
    int extraCarets = 0;
    int undoTexts = 0;
    int unchangedSelections = 0;
    for (int seed = 0; seed < Scripts; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        line->setText({});
        field->setText({});
        line->setFocus(Qt::TabFocusReason);
        field->setFocus(Qt::TabFocusReason);
        QString script;
        const int length = 1 + pick(12);
        for (int step = 0; step < length; ++step) {
            Key k = pick(2) == 0 ? keys[pick(int(keys.size()))]
                                 : Key{Qt::Key_unknown, {}, QString(letters[pick(int(letters.size()))])};
            if (step == length - 1 && pick(3) == 0 && script.count(QLatin1Char('\'')) == 2 * step) {
                k = {Qt::Key_Z, Qt::ControlModifier, {}};  // an undo after typing alone: one step in both
            }
            script += name(k) + QLatin1Char(' ');
            lineEvents.clear();
            fieldEvents.clear();
            const auto selectionOf = [](const QLineEdit* edit) {
                return std::pair(edit->selectionStart(), edit->selectionLength());
            };
            const auto selectionBefore = selectionOf(line);
            press(line, k);
            press(field, k);
            QStringList fromLine = lineEvents;
            QStringList fromField = fieldEvents;
            if (field->hasSelectedText()) {
                // The caret moving while a selection is made (Shift+arrows, select all): the
                // field tells of it, the line edit leaves it to the selection's news.
                extraCarets += int(fromField.count(QStringLiteral("caret %1").arg(field->cursorPosition())) >
                                   fromLine.count(QStringLiteral("caret %1").arg(line->cursorPosition())));
                const auto caret = [](const QString& e) { return e.startsWith(QLatin1String("caret")); };
                fromLine.removeIf(caret);
                fromField.removeIf(caret);
            }
            if (k.text.isEmpty() && selectionOf(line) == selectionBefore && fromLine.size() == 1 &&
                fromLine.front().startsWith(QLatin1String("selection")) && fromField.isEmpty()) {
                // A Shift move or select all that changes nothing: the line edit tells of a
                // selection that stayed as it was, the field of nothing.
                ++unchangedSelections;
                fromLine.clear();
            }
            if (k.key == Qt::Key_Z) {
                undoTexts += int(std::count_if(fromField.begin(), fromField.end(), isTextChange) >
                                 std::count_if(fromLine.begin(), fromLine.end(), isTextChange));
                fromLine.removeIf(isTextChange);
                fromField.removeIf(isTextChange);
            }
            compared += int(fromLine.size());
            if (fromLine != fromField) {
                if (++differences <= 5) {
                    qWarning("seed %d: %s\n  line edit: %s\n  field:     %s", seed, qPrintable(script),
                             qPrintable(fromLine.join(QLatin1String(", "))),
                             qPrintable(fromField.join(QLatin1String(", "))));
                }
                break;
            }
        }
        if (answers(lineAccessible) != answers(fieldAccessible)) {
            if (++differences <= 5) {
                const QStringList a = answers(lineAccessible);
                const QStringList b = answers(fieldAccessible);
                for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
                    if (a[i] != b[i]) {
                        qWarning("seed %d: %s\n  line edit: %s\n  field:     %s", seed, qPrintable(script),
                                 qPrintable(a[i]), qPrintable(b[i]));
                        break;
                    }
                }
            }
        }
    }
    qInfo("%d scripts, %d events compared, %d differences; allowed: %d keys with the "
          "field's own caret news, %d undos with its text news, %d keys that left the selection as it was",
          Scripts, compared, differences, extraCarets, undoTexts, unchangedSelections);
    QCOMPARE(differences, 0);
    QVERIFY(compared > 1000);
}

// A caret moving with no selection, before and after, is no selection news.
void OperandEditA11yTest::noSelectionNewsWithoutASelection() {
    OperandEdit field;
    field.show();
    fieldSource = &field;
    field.setText(QStringLiteral("12 345"));
    fieldEvents.clear();
    for (const Key& k : {Key{Qt::Key_Left, {}, {}}, Key{Qt::Key_Home, {}, {}}, Key{Qt::Key_unknown, {}, "7"},
                         Key{Qt::Key_Backspace, {}, {}}, Key{Qt::Key_End, {}, {}}}) {
        press(&field, k);
    }
    QCOMPARE(fieldEvents.filter(QStringLiteral("selection")), QStringList());
    QVERIFY(!fieldEvents.filter(QStringLiteral("caret")).isEmpty());
    press(&field, {Qt::Key_Left, Qt::ShiftModifier, {}});
    QCOMPARE(fieldEvents.filter(QStringLiteral("selection")), QStringList{QStringLiteral("selection 5-6 caret 5")});
    press(&field, {Qt::Key_End, {}, {}});
    QCOMPARE(fieldEvents.filter(QStringLiteral("selection")).last(), QStringLiteral("selection -1--1 caret 6"));
}

namespace {

// Word by word from each offset, up to the end (included when atEnd).
QStringList wordAnswers(QAccessibleInterface* accessible, bool atEnd) {
    QAccessibleTextInterface* text = accessible->textInterface();
    QStringList out;
    for (int offset = 0; offset < text->characterCount() + (atEnd ? 1 : 0); ++offset) {
        int start = 0;
        int end = 0;
        const QString at = text->textAtOffset(offset, QAccessible::WordBoundary, &start, &end);
        out << QStringLiteral("at %1 '%2' %3-%4").arg(offset).arg(at).arg(start).arg(end);
        const QString before = text->textBeforeOffset(offset, QAccessible::WordBoundary, &start, &end);
        out << QStringLiteral("before %1 '%2' %3-%4").arg(offset).arg(before).arg(start).arg(end);
        const QString after = text->textAfterOffset(offset, QAccessible::WordBoundary, &start, &end);
        out << QStringLiteral("after %1 '%2' %3-%4").arg(offset).arg(after).arg(start).arg(end);
    }
    return out;
}

}  // namespace

// By word, where the line edit's search gets through: words, blanks and digits, not at the
// end (there it never returns, as below).
void OperandEditA11yTest::wordsAsTheLineEditFindsThem() {
    QLineEdit line;
    OperandEdit field;
    for (const QString& text : {QStringLiteral("12 345"), QStringLiteral("ab  cd e"), QStringLiteral("x"),
                                QStringLiteral("йй 5"), QStringLiteral("7 ")}) {
        line.setText(text);
        field.setText(text);
        QCOMPARE(wordAnswers(QAccessible::queryAccessibleInterface(&field), false),
                 wordAnswers(QAccessible::queryAccessibleInterface(&line), false));
    }
}

void OperandEditA11yTest::wordsWhereTheLineEditHangs_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("word");
    QTest::newRow(",1 at 0") << QStringLiteral(",1") << 0 << QStringLiteral(",");
    QTest::newRow(",1 at 1") << QStringLiteral(",1") << 1 << QStringLiteral("1");
    QTest::newRow("-2,5 at 0") << QStringLiteral("-2,5") << 0 << QStringLiteral("-");
    QTest::newRow(",й2א at 0") << QStringLiteral(",й2א") << 0 << QStringLiteral(",");
    QTest::newRow("12 345 at its end") << QStringLiteral("12 345") << 6 << QString();
}

// Qt 6.4's word search behind the line edit's interface never returns here (after a leading
// mark, at the end of any text), and a screen reader asking would freeze the window; the
// field answers.
void OperandEditA11yTest::wordsWhereTheLineEditHangs() {
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QString, word);
    OperandEdit field;
    field.setText(text);
    QAccessibleTextInterface* accessible = QAccessible::queryAccessibleInterface(&field)->textInterface();
    int start = 0;
    int end = 0;
    QCOMPARE(accessible->textAtOffset(offset, QAccessible::WordBoundary, &start, &end), word);
    QCOMPARE(text.mid(start, end - start), word);
    QVERIFY(start <= offset && offset <= end);
    wordAnswers(QAccessible::queryAccessibleInterface(&field), true);  // every offset returns
}

QTEST_MAIN(OperandEditA11yTest)
#include "tst_operandedit_a11y.moc"
