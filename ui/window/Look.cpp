#include "Look.h"

#include "QtRules.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace vellaro::ui {

namespace {

struct RoleColours {
    QRgb normal;  // active and inactive
    QRgb disabled;
};

// QPalette::Accent, which Qt 6.6 added; a program built with an older Qt names it by its
// number when it runs with a newer one.
constexpr int AccentRole = 21;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
static_assert(QPalette::Accent == AccentRole);
#endif

// The colours Qt's light default has used for years, written out so that they cannot move
// with the desktop. A role this build does not know yet takes the highlight colours.
RoleColours coloursOf(QPalette::ColorRole role) {
    // The accent marks what a style puts emphasis on. The window's one colour of emphasis is
    // the highlight, on the selection and the fields' focus frame, and it stands out from the
    // turquoise fill around the controls; Qt too falls back to it for a palette without one.
    if (role == AccentRole) {
        return {0xFF308CC6, 0xFF919191};
    }
    switch (role) {
        case QPalette::WindowText:
            return {0xFF000000, 0xFFBEBEBE};
        case QPalette::Button:
            return {0xFFEFEFEF, 0xFFEFEFEF};
        case QPalette::Light:
            return {0xFFFFFFFF, 0xFFFFFFFF};
        case QPalette::Midlight:
            return {0xFFCACACA, 0xFFCACACA};
        case QPalette::Dark:
            return {0xFF9F9F9F, 0xFFBEBEBE};
        case QPalette::Mid:
            return {0xFFB8B8B8, 0xFFB8B8B8};
        case QPalette::Text:
            return {0xFF000000, 0xFFBEBEBE};
        case QPalette::BrightText:
            return {0xFFFFFFFF, 0xFFFFFFFF};
        case QPalette::ButtonText:
            return {0xFF000000, 0xFFBEBEBE};
        case QPalette::Base:
            return {0xFFFFFFFF, 0xFFEFEFEF};
        case QPalette::Window:
            return {0xFFEFEFEF, 0xFFEFEFEF};
        case QPalette::Shadow:
            return {0xFF767676, 0xFFB1B1B1};
        case QPalette::Highlight:
            return {0xFF308CC6, 0xFF919191};
        case QPalette::HighlightedText:
            return {0xFFFFFFFF, 0xFFFFFFFF};
        case QPalette::Link:
            return {0xFF0000FF, 0xFF0000FF};
        case QPalette::LinkVisited:
            return {0xFFFF00FF, 0xFFFF00FF};
        case QPalette::AlternateBase:
            return {0xFFF7F7F7, 0xFFF7F7F7};
        case QPalette::ToolTipBase:
            return {0xFFFFFFDC, 0xFFFFFFDC};
        case QPalette::ToolTipText:
            return {0xFF000000, 0xFF000000};
        case QPalette::PlaceholderText:
            return {0x80000000, 0x80000000};
        default:
            return {0xFF308CC6, 0xFF919191};
    }
}

// One Fusion style for every window, alive as long as the application.
QStyle* windowStyle() {
    static QStyle* const style = [] {
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        if (fusion != nullptr) {
            fusion->setParent(QCoreApplication::instance());
        }
        return fusion;
    }();
    return style;
}

}  // namespace

QPalette lightPalette() {
    QPalette palette;
    // Every role of the Qt the program runs with, which may know more than the one it was built with.
    for (int r = 0; r < QtRules::running().paletteRoles; ++r) {
        const auto role = static_cast<QPalette::ColorRole>(r);
        if (role == QPalette::NoRole) {
            continue;
        }
        const RoleColours colours = coloursOf(role);
        palette.setColor(QPalette::Active, role, QColor::fromRgba(colours.normal));
        palette.setColor(QPalette::Inactive, role, QColor::fromRgba(colours.normal));
        palette.setColor(QPalette::Disabled, role, QColor::fromRgba(colours.disabled));
    }
    return palette;
}

void applyLook(QWidget& form) {
    // A style set on a widget does not pass to its children: every control gets it itself.
    if (QStyle* style = windowStyle()) {
        form.setStyle(style);
        for (QWidget* child : form.findChildren<QWidget*>()) {
            child->setStyle(style);
        }
    }
    // Children inherit every role they do not set themselves.
    form.setPalette(lightPalette());
    // The log's frame is one device pixel whatever the scale, and its text area starts one
    // logical pixel in: on a scaled screen the fill would show between them.
    for (QAbstractScrollArea* area : form.findChildren<QAbstractScrollArea*>()) {
        area->setBackgroundRole(QPalette::Base);
        area->setAutoFillBackground(true);
    }
}

}  // namespace vellaro::ui
