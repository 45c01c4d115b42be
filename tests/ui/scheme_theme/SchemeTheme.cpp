// A platform theme for the tests that does one thing: it gives the keyboard scheme its
// name asks for (QT_QPA_PLATFORMTHEME=vellaro-x11, -kde, -gnome or -windows), so that the
// standard keys bind as on that desktop whatever the platform, offscreen included.
#include <qpa/qplatformtheme.h>
#include <qpa/qplatformthemeplugin.h>

#ifdef Q_OS_WIN
#include <memory>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>
#endif

namespace {

class SchemeTheme : public QPlatformTheme {
public:
    explicit SchemeTheme(KeyboardSchemes scheme) : scheme_(scheme) {
#ifdef Q_OS_WIN
        // From Qt 6.8 the windows platform takes its own theme to be there: it asks it for the
        // colour scheme of each window it creates, and without it the first window crashes. It
        // is made and kept, not asked: the hints are this theme's.
        windowsTheme_.reset(
                QGuiApplicationPrivate::platformIntegration()->createPlatformTheme(QStringLiteral("windows")));
#endif
    }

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
#ifdef Q_OS_WIN
    std::unique_ptr<QPlatformTheme> windowsTheme_;
#endif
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
