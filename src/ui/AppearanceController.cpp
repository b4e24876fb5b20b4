/*
 * Turns the stored choice and the desktop's scheme into one effective scheme. Changes to either
 * source lead to apply(), which recomputes from both.
 */
#include "AppearanceController.h"

#include "AppSettings.h"
#include "AppearanceSetting.h"
#include "DesktopColorScheme.h"
#include "VarnelTheme.h"

#include <QGuiApplication>

namespace ui {

AppearanceController::AppearanceController(DesktopColorScheme *desktop, AppSettings *settings, QObject *parent)
    : QObject(parent), m_desktop(desktop), m_settings(settings)
{
    connect(m_settings, &AppSettings::changed, this, [this](const QString &key) {
        if (key == appearanceSettingKey)
            apply();
    });
    connect(m_desktop, &DesktopColorScheme::schemeChanged, this, &AppearanceController::apply);
    apply();
}

void AppearanceController::apply()
{
    const ColorScheme next = preferredColorScheme(storedAppearanceText(*m_settings)).value_or(m_desktop->scheme());
    // m_applied lets the first run through even when the result equals the initial Light. The
    // theme is compared too, so a scheme set elsewhere is put right on the next run.
    if (m_applied && next == m_scheme && VarnelTheme::colorScheme() == next)
        return;
    m_applied = true;
    m_scheme = next;
    VarnelTheme::setColorScheme(next);
    QGuiApplication::setPalette(VarnelTheme::palette(next));
    Q_EMIT schemeChanged(next);
}

} // namespace ui
