// The window's palette, every entry of it: each colour role in each colour group. A slip in
// any one of them (the selection's colour, the disabled text) shows on every desktop.
#include <QApplication>
#include <QMetaEnum>
#include <QTest>

#include "Look.h"
#include "QtRules.h"

namespace {

struct Entry {
    QPalette::ColorRole role;
    QRgb active;  // and inactive
    QRgb disabled;
};

// QPalette::Accent, from Qt 6.6 on; by its number, so that a build with an older Qt checks it
// when it runs with a newer one.
const auto Accent = static_cast<QPalette::ColorRole>(21);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
static_assert(QPalette::Accent == 21);
#endif

// Written out here on their own: the palette must give exactly these.
const Entry Entries[] = {
        {QPalette::WindowText, 0xFF000000, 0xFFBEBEBE},
        {QPalette::Button, 0xFFEFEFEF, 0xFFEFEFEF},
        {QPalette::Light, 0xFFFFFFFF, 0xFFFFFFFF},
        {QPalette::Midlight, 0xFFCACACA, 0xFFCACACA},
        {QPalette::Dark, 0xFF9F9F9F, 0xFFBEBEBE},
        {QPalette::Mid, 0xFFB8B8B8, 0xFFB8B8B8},
        {QPalette::Text, 0xFF000000, 0xFFBEBEBE},
        {QPalette::BrightText, 0xFFFFFFFF, 0xFFFFFFFF},
        {QPalette::ButtonText, 0xFF000000, 0xFFBEBEBE},
        {QPalette::Base, 0xFFFFFFFF, 0xFFEFEFEF},
        {QPalette::Window, 0xFFEFEFEF, 0xFFEFEFEF},
        {QPalette::Shadow, 0xFF767676, 0xFFB1B1B1},
        {QPalette::Highlight, 0xFF308CC6, 0xFF919191},
        {QPalette::HighlightedText, 0xFFFFFFFF, 0xFFFFFFFF},
        {QPalette::Link, 0xFF0000FF, 0xFF0000FF},
        {QPalette::LinkVisited, 0xFFFF00FF, 0xFFFF00FF},
        {QPalette::AlternateBase, 0xFFF7F7F7, 0xFFF7F7F7},
        {QPalette::ToolTipBase, 0xFFFFFFDC, 0xFFFFFFDC},
        {QPalette::ToolTipText, 0xFF000000, 0xFF000000},
        {QPalette::PlaceholderText, 0x80000000, 0x80000000},
        {Accent, 0xFF308CC6, 0xFF919191},
};

// The roles of the Qt the test runs with.
bool known(const Entry& entry) {
    return entry.role < vellaro::ui::QtRules::running().paletteRoles;
}

QString hex(QRgb value) {
    return QStringLiteral("#%1").arg(value, 8, 16, QLatin1Char('0'));
}

}  // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void everyEntryPinned();
    void theWindowGetsIt();
};

void LookTest::everyEntryPinned() {
    const QPalette palette = vellaro::ui::lightPalette();
    QSet<int> roles;
    for (const Entry& entry : Entries) {
        if (!known(entry)) {
            continue;
        }
        roles.insert(entry.role);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QRgb expected = group == QPalette::Disabled ? entry.disabled : entry.active;
            const QRgb actual = palette.color(group, entry.role).rgba();
            QVERIFY2(actual == expected, qPrintable(QStringLiteral("role %1 group %2: %3, expected %4")
                                                            .arg(entry.role)
                                                            .arg(group)
                                                            .arg(hex(actual), hex(expected))));
            // Set by the palette itself, not taken from the desktop's, which may have the
            // same colour here and another on the user's desktop.
            QVERIFY2(palette.isBrushSet(group, entry.role),
                     qPrintable(QStringLiteral("role %1 group %2 not set").arg(entry.role).arg(group)));
        }
    }
    // Every role there is but NoRole, so that a role a newer Qt adds cannot be forgotten: 20
    // before Qt 6.6, 21 with the accent.
    const int expected = vellaro::ui::QtRules::running().paletteRoles - 1;
    QCOMPARE(roles.size(), expected);
    // As many as the Qt it runs with has, asked of its own description of the roles: a build
    // with an older Qt knows fewer.
    QCOMPARE(vellaro::ui::QtRules::running().paletteRoles,
             QMetaEnum::fromType<QPalette::ColorRole>().keyToValue("NColorRoles"));
}

// The form and the field inside it resolve every entry to the palette's.
void LookTest::theWindowGetsIt() {
    QWidget form;
    auto* child = new QWidget(&form);
    vellaro::ui::applyLook(form);
    const QPalette expected = vellaro::ui::lightPalette();
    for (const Entry& entry : Entries) {
        if (!known(entry)) {
            continue;
        }
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(child->palette().color(group, entry.role), expected.color(group, entry.role));
        }
    }
}

QTEST_MAIN(LookTest)
#include "tst_look.moc"
