// The clipboard's text with room after it: seeded random bytes, valid and broken UTF-8
// mixed, give the text QString::fromUtf8 gives (a decoder of another kind dropped a cut-short
// sequence at the end and kept a byte order mark), and every result has the room promised.
#include <QRandomGenerator>
#include <QTest>

#include "DecodedText.h"

using vellaro::ui::decodedWithRoom;
using vellaro::ui::RoomAfterPaste;

namespace {

// Pieces of UTF-8 and of what is not: each script's letters, a byte order mark, stray and
// missing continuation bytes, overlong forms, encoded surrogates, bytes never valid.
QByteArray randomBytes(QRandomGenerator& random) {
    static const QByteArray pieces[] = {
            // valid: letters, digits, blanks and breaks
            "a",
            "7",
            " ",
            "\n",
            "\r\n",
            "\t",
            "\xc3\xa9",          // é
            "\xd7\xa9",          // ש
            "\xe2\x80\xa8",      // a line separator
            "\xef\xbb\xbf",      // a byte order mark
            "\xf0\x9f\x98\x80",  // an emoji, a surrogate pair in UTF-16
            QByteArray("\0", 1),
            // cut short or stray
            "\x80",
            "\xbf",
            "\xc3",
            "\xe2\x80",
            "\xf0\x9f\x98",
            // overlong, a surrogate encoded, never valid
            "\xc0\xaf",
            "\xe0\x80\xaf",
            "\xed\xa0\x80",
            "\xfe",
            "\xff",
            "\xf8\x88\x80\x80\x80",
    };
    QByteArray bytes;
    const int count = random.bounded(40);
    for (int i = 0; i < count; ++i) {
        bytes += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
    }
    return bytes;
}

}  // namespace

class DecodedText : public QObject {
    Q_OBJECT

private slots:
    void asFromUtf8_data();
    void asFromUtf8();
    void randomBytesAsFromUtf8();
};

// The texts written out: a leading byte order mark goes.
void DecodedText::asFromUtf8_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("a byte order mark first") << QByteArray("\xef\xbb\xbfx") << QStringLiteral("x");
    QTest::newRow("a byte order mark alone") << QByteArray("\xef\xbb\xbf") << QString();
    // How many replacement characters a sequence cut short becomes is the Qt version's choice.
    QTest::newRow("cut short at the end") << QByteArray("ab\xe2\x80") << QString::fromUtf8("ab\xe2\x80");
    QTest::newRow("a long line of Hebrew") << QByteArray("\xd7\xa9").repeated(100000) << QString(100000, u'\u05E9');
    QTest::newRow("a long line of letters")
            << QByteArray("word ").repeated(100000) << QStringLiteral("word ").repeated(100000);
}

// And what is typed after the text goes into the room, where the text lies: no copy of it.
void DecodedText::asFromUtf8() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QString decoded = decodedWithRoom(bytes);
    QCOMPARE(decoded, text);
    QVERIFY(decoded.capacity() - decoded.size() >= RoomAfterPaste);
    const QChar* where = decoded.constData();
    decoded.append(QString(RoomAfterPaste, u'x'));
    QCOMPARE(decoded.constData(), where);
}

void DecodedText::randomBytesAsFromUtf8() {
    int differences = 0;
    for (quint32 seed = 1; seed <= 20000; ++seed) {
        QRandomGenerator random(seed);
        const QByteArray bytes = randomBytes(random);
        const QString text = decodedWithRoom(bytes);
        if (text != QString::fromUtf8(bytes) || text.capacity() - text.size() < RoomAfterPaste) {
            if (++differences <= 5) {
                qWarning("seed %u: %s", seed, bytes.toHex(' ').constData());
            }
        }
    }
    QCOMPARE(differences, 0);
}

QTEST_APPLESS_MAIN(DecodedText)
#include "tst_decodedtext.moc"
