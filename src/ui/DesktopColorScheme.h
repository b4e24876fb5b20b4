#pragma once

// DesktopColorScheme: the desktop's light or dark preference. It reads the xdg-desktop-portal
// setting org.freedesktop.appearance / color-scheme over the session bus and follows its changes;
// where no portal answers (or it reports no preference) it falls back to the lightness of the
// palette the platform gave the application before the app applied its own.
//
// Thread: GUI thread. Ownership: a QObject. Signals: schemeChanged when the resolved scheme
// changes (never on construction).

#include "ColorScheme.h"

#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <QVariant>

#include <optional>

namespace ui {

class DesktopColorScheme : public QObject
{
    Q_OBJECT
public:
    enum class PortalAccess {
        Query, // ask the session bus (the app)
        None, // use the palette fallback only (tests, no desktop)
    };

    explicit DesktopColorScheme(PortalAccess access = PortalAccess::Query, QObject *parent = nullptr);

    ColorScheme scheme() const;

    // The portal's value (a uint32, possibly wrapped in variants: 1 prefers dark, 2 prefers
    // light, 0 or anything else none).
    static std::optional<ColorScheme> schemeFromPortalValue(const QVariant &value);
    // Dark when the window colour of the palette is darker than mid-grey.
    static ColorScheme schemeFromPalette(const QPalette &palette);

    // Applies a value as the portal sent it (the bus answer and the change signal come here).
    void applyPortalValue(const QVariant &value);

Q_SIGNALS:
    void schemeChanged(ui::ColorScheme scheme);

private Q_SLOTS:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void queryPortal();
    void update();

    ColorScheme m_fallback;
    std::optional<ColorScheme> m_portal;
    ColorScheme m_scheme;
};

} // namespace ui
