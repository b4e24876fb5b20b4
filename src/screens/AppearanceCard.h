#pragma once

// AppearanceCard: the account sheet's "Appearance" card ("appearance-card"): a segmented picker of
// System, Light and Dark ("appearance-picker", segments "appearance-<raw value>", each with its
// symbol) over a caption.
// Choosing a segment stores the setting and emits appearanceChosen; the sheet then redraws its
// tints. A stored value other than the three selects no segment.
// Thread: GUI thread. Ownership: the settings are not owned and outlive the card.

#include "ui/views/RoundedSurface.h"

class QButtonGroup;

namespace ui {
class AppSettings;
enum class AppearanceSetting;
} // namespace ui

namespace screens {

class AppearanceCard : public ui::RoundedSurface
{
    Q_OBJECT
public:
    explicit AppearanceCard(ui::AppSettings &settings, QWidget *parent = nullptr);

    // Checks the segment of the stored setting.
    void showStoredAppearance();
    // Paints the segments in the theme's current colours (the checked one raised and outlined in
    // the accent text colour).
    void applyTint();
    // The symbol of a segment: circle.lefthalf.filled, sun.max, moon.
    static QString symbol(ui::AppearanceSetting setting);

Q_SIGNALS:
    void appearanceChosen();

private:
    ui::AppSettings &m_settings;
    QButtonGroup *m_appearance;
};

} // namespace screens
