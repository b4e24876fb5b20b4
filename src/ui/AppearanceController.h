#pragma once

// AppearanceController: applies the stored appearance ("varnelAppearance") to the whole
// application, live. "light" and "dark" fix the scheme; "system" and every other text follow the
// desktop (DesktopColorScheme). Applying sets the theme's colour scheme and the application
// palette, so every window and widget repaints in the new colours at once.
//
// Thread: GUI thread. Ownership: a QObject; the desktop source and the settings are not owned and
// must outlive it.
// Signals: schemeChanged after a new scheme was applied.

#include "ColorScheme.h"

#include <QObject>

namespace ui {

class AppSettings;
class DesktopColorScheme;

class AppearanceController : public QObject
{
    Q_OBJECT
public:
    // Applies the current appearance at once and then follows the stored setting and the desktop.
    AppearanceController(DesktopColorScheme *desktop, AppSettings *settings, QObject *parent = nullptr);

    ColorScheme scheme() const { return m_scheme; }

Q_SIGNALS:
    void schemeChanged(ui::ColorScheme scheme);

private:
    void apply();

    DesktopColorScheme *m_desktop;
    AppSettings *m_settings;
    ColorScheme m_scheme = ColorScheme::Light;
    bool m_applied = false;
};

} // namespace ui
