// A platform theme for the tests that does one thing: it gives the keyboard scheme its
// name asks for (QT_QPA_PLATFORMTHEME=vellaro-x11, -kde, -gnome or -windows), so that the
// standard keys bind as on that desktop whatever the platform, offscreen included.
#include <qpa/qplatformtheme.h>
#include <qpa/qplatformthemeplugin.h>

namespace {

class SchemeTheme : public QPlatformTheme {
public:
    explicit SchemeTheme(KeyboardSchemes scheme) : scheme_(scheme) {}

    QVariant themeHint(ThemeHint hint) const override {
        switch (hint) {
            case KeyboardScheme:
                return int(scheme_);
            case StyleNames:
                return QStringList{QStringLiteral("Fusion")};
            default:
                return QPlatformTheme::themeHint(hint);
        }
    }

private:
    KeyboardSchemes scheme_;
};

}  // namespace

class SchemeThemePlugin : public QPlatformThemePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformThemeFactoryInterface_iid FILE "scheme_theme.json")

public:
    QPlatformTheme* create(const QString& key, const QStringList&) override {
        if (key == QLatin1String("vellaro-x11")) {
            return new SchemeTheme(QPlatformTheme::X11KeyboardScheme);
        }
        if (key == QLatin1String("vellaro-kde")) {
            return new SchemeTheme(QPlatformTheme::KdeKeyboardScheme);
        }
        if (key == QLatin1String("vellaro-gnome")) {
            return new SchemeTheme(QPlatformTheme::GnomeKeyboardScheme);
        }
        if (key == QLatin1String("vellaro-windows")) {
            return new SchemeTheme(QPlatformTheme::WindowsKeyboardScheme);
        }
        return nullptr;
    }
};

#include "SchemeTheme.moc"
