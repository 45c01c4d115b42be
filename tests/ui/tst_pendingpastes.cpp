// Where a paste whose text comes late lands, after the edits made while it waited (the
// program's lines, a screen reader's), and the input that waits behind it.

#include <QTest>

#include <optional>

#include "PendingPastes.h"

using vellaro::ui::PendingPastes;

namespace {

// One edit: [position, position + removed) gave way to added characters.
struct Edit {
    int position;
    int removed;
    int added;
};

}  // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(QList<Edit>)
Q_DECLARE_METATYPE(std::optional<PendingPastes::Range>)

class TestPendingPastes : public QObject {
    Q_OBJECT

private slots:
    void landsAfterEdits_data();
    void landsAfterEdits();
    void eachPasteMovesTheOthers();
    void clearForgetsAll();
    void takenOnce();
    void inputWaitsBehindAPaste();
    void placeAfter_data();
    void placeAfter();
};

void TestPendingPastes::landsAfterEdits_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<std::optional<PendingPastes::Range>>("lands");
    using R = PendingPastes::Range;

    // At the caret (nothing selected).
    QTest::newRow("no edit") << 2 << 2 << QList<Edit>{} << std::optional<R>(R{2, 2});
    QTest::newRow("typed at the caret: the paste goes first")
            << 2 << 2 << QList<Edit>{{2, 0, 1}, {3, 0, 1}} << std::optional<R>(R{2, 2});
    QTest::newRow("typed before") << 2 << 2 << QList<Edit>{{0, 0, 3}} << std::optional<R>(R{5, 5});
    QTest::newRow("typed after") << 2 << 2 << QList<Edit>{{4, 0, 3}} << std::optional<R>(R{2, 2});
    QTest::newRow("Backspace at the caret") << 2 << 2 << QList<Edit>{{1, 1, 0}} << std::optional<R>(R{1, 1});
    QTest::newRow("Delete at the caret") << 2 << 2 << QList<Edit>{{2, 1, 0}} << std::optional<R>(R{2, 2});
    // An edit over the spot leaves the paste where the edit ends: the user asked for it.
    QTest::newRow("the spot deleted") << 2 << 2 << QList<Edit>{{1, 2, 0}} << std::optional<R>(R{1, 1});
    QTest::newRow("the spot replaced") << 2 << 2 << QList<Edit>{{0, 4, 1}} << std::optional<R>(R{1, 1});
    QTest::newRow("replaced before it") << 4 << 4 << QList<Edit>{{0, 4, 1}} << std::optional<R>(R{1, 1});

    // Over a selection [2, 5).
    // Over a part of it: the paste replaces what is left.
    QTest::newRow("typed over the selection") << 2 << 5 << QList<Edit>{{2, 3, 1}} << std::optional<R>(R{2, 3});
    QTest::newRow("typed inside") << 2 << 5 << QList<Edit>{{3, 0, 1}} << std::optional<R>(R{2, 6});
    QTest::newRow("deleted across its start") << 2 << 5 << QList<Edit>{{1, 2, 0}} << std::optional<R>(R{1, 3});
    QTest::newRow("deleted across its end") << 2 << 5 << QList<Edit>{{4, 2, 0}} << std::optional<R>(R{2, 4});
    QTest::newRow("inserted at its start") << 2 << 5 << QList<Edit>{{2, 0, 2}} << std::optional<R>(R{4, 7});
    QTest::newRow("inserted at its end") << 2 << 5 << QList<Edit>{{5, 0, 2}} << std::optional<R>(R{2, 5});
    QTest::newRow("deleted up to its start") << 2 << 5 << QList<Edit>{{0, 2, 0}} << std::optional<R>(R{0, 3});
    QTest::newRow("deleted from its end") << 2 << 5 << QList<Edit>{{5, 3, 0}} << std::optional<R>(R{2, 5});
    QTest::newRow("edits on both sides") << 2 << 5 << QList<Edit>{{0, 1, 0}, {4, 0, 6}, {0, 0, 10}}
                                         << std::optional<R>(R{11, 14});
    QTest::newRow("typed inside, then deleted")
            << 2 << 5 << QList<Edit>{{3, 0, 1}, {3, 1, 0}} << std::optional<R>(R{2, 5});
}

void TestPendingPastes::landsAfterEdits() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<Edit>, edits);
    QFETCH(std::optional<PendingPastes::Range>, lands);
    PendingPastes pastes;
    const PendingPastes::Id paste = pastes.add(from, to);
    for (const Edit& edit : edits) {
        pastes.edited(edit.position, edit.removed, edit.added);
    }
    QCOMPARE(pastes.take(paste), lands);
    QVERIFY(pastes.empty());
}

// The text of the first paste to come in is an edit too: the others move along.
void TestPendingPastes::eachPasteMovesTheOthers() {
    PendingPastes pastes;
    const PendingPastes::Id first = pastes.add(2, 2);
    const PendingPastes::Id second = pastes.add(5, 5);
    const PendingPastes::Id third = pastes.add(2, 2);
    const auto firstLands = pastes.take(first);
    QCOMPARE(firstLands, (PendingPastes::Range{2, 2}));
    pastes.edited(2, 0, 3);
    QCOMPARE(pastes.take(second), (PendingPastes::Range{8, 8}));
    QCOMPARE(pastes.take(third), (PendingPastes::Range{2, 2}));  // asked for later: goes before
}

void TestPendingPastes::clearForgetsAll() {
    PendingPastes pastes;
    const PendingPastes::Id a = pastes.add(0, 0);
    const PendingPastes::Id b = pastes.add(1, 3);
    pastes.clear();
    QCOMPARE(pastes.take(a), std::nullopt);
    QCOMPARE(pastes.take(b), std::nullopt);
}

void TestPendingPastes::takenOnce() {
    PendingPastes pastes;
    const PendingPastes::Id paste = pastes.add(1, 1);
    QVERIFY(pastes.take(paste).has_value());
    QCOMPARE(pastes.take(paste), std::nullopt);
    QCOMPARE(pastes.take(paste + 1), std::nullopt);
}

// Input waits while a paste does and while input before it still waits; it goes on in its
// order once no paste waits, until one it asks for waits in its turn.
void TestPendingPastes::inputWaitsBehindAPaste() {
    PendingPastes pastes;
    const auto event = [](int n) { return QEvent(QEvent::Type(QEvent::User + n)); };
    QEvent first = event(1);
    QVERIFY(!pastes.holds(first));  // nothing waits: handled at once
    const PendingPastes::Id paste = pastes.add(0, 0);
    QList<int> handled;
    PendingPastes::Id asked = 0;
    const PendingPastes::Handler handler = [&](QEvent& held) {
        QVERIFY(!pastes.holds(held));  // its turn now: not held again
        handled << held.type() - QEvent::User;
        if (held.type() == QEvent::User + 2) {
            asked = pastes.add(0, 0);  // a paste of its own, that waits
        }
    };
    for (int n = 1; n <= 4; ++n) {
        QEvent later = event(n);
        QVERIFY(pastes.holds(later));
        QVERIFY(later.isAccepted());
    }
    pastes.release(handler);
    QVERIFY(handled.isEmpty());  // the paste still waits
    QVERIFY(pastes.take(paste).has_value());
    pastes.release(handler);
    QCOMPARE(handled, (QList<int>{1, 2}));
    QEvent fifth = event(5);
    QVERIFY(pastes.holds(fifth));  // behind 3 and 4
    QVERIFY(pastes.take(asked).has_value());
    pastes.release(handler);
    QCOMPARE(handled, (QList<int>{1, 2, 3, 4, 5}));
    QEvent sixth = event(6);
    QVERIFY(!pastes.holds(sixth));
}

void TestPendingPastes::placeAfter_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("placed");
    QTest::newRow("caret at the paste") << 2 << 2 << 2 << 4 << 6;
    QTest::newRow("caret before") << 1 << 2 << 2 << 4 << 1;
    QTest::newRow("caret moved on by typing") << 4 << 2 << 2 << 4 << 8;
    QTest::newRow("selection start") << 2 << 2 << 5 << 1 << 3;
    QTest::newRow("selection end") << 5 << 2 << 5 << 1 << 3;
    QTest::newRow("inside the selection") << 3 << 2 << 5 << 1 << 3;
    QTest::newRow("after the selection") << 7 << 2 << 5 << 1 << 5;
}

void TestPendingPastes::placeAfter() {
    QFETCH(int, position);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, length);
    QFETCH(int, placed);
    QCOMPARE(PendingPastes::placeAfter(position, {from, to}, length), placed);
}

QTEST_APPLESS_MAIN(TestPendingPastes)

#include "tst_pendingpastes.moc"
