/*
 * Builds a row of checkable segments, one per appearance setting, and ties it to the stored
 * setting through a button group whose ids are the settings' integer values. A click writes the
 * setting first and then signals, so a listener that reads the settings finds the new value. The
 * constructor neither checks nor colours a segment: showStoredAppearance sets the checks from the
 * settings, and applyTint then derives colours and icons from those checks. Call them in that
 * order, or the tint describes the previous choice.
 */
#include "AppearanceCard.h"

#include "AccountSheetWidgets.h"
#include "ui/AppSettings.h"
#include "ui/AppearanceSetting.h"
#include "ui/SymbolTable.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;
using namespace account_view_detail;

AppearanceCard::AppearanceCard(ui::AppSettings &settings, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VSurface, 18, parent), m_settings(settings), m_appearance(new QButtonGroup(this))
{
    // The same surface as the sheet's other cards (account_view_detail::card).
    setBorder(NamedColor::VControlBorder);
    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(18, 18, 18, 18);
    setObjectName(QStringLiteral("appearance-card"));
    content->setSpacing(10);
    content->addWidget(symbolTitle(QStringLiteral("circle.lefthalf.filled"), tr("Appearance"),
        rounded(15, QFont::DemiBold), NamedColor::VInk, this));
    auto *picker = new ui::RoundedSurface(NamedColor::VSurfaceMuted, 9, this);
    picker->setObjectName(QStringLiteral("appearance-picker"));
    picker->setAccessibleName(tr("Appearance"));
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(2);
    m_appearance->setExclusive(false); // a stored value other than the three selects nothing
    for (const ui::AppearanceSetting setting : ui::allAppearanceSettings) {
        auto *segment = new ui::PushButton(ui::displayTitle(setting), picker);
        segment->setObjectName(QStringLiteral("appearance-") + ui::rawValue(setting));
        segment->setAccessibleName(ui::displayTitle(setting));
        segment->setCheckable(true);
        segment->setFlat(true);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFont(rounded(13, QFont::DemiBold));
        segment->setMinimumHeight(30);
        segment->setIconSize(QSize(14, 14));
        segments->addWidget(segment, 1);
        // The id is the enum value itself, which the click handler, showStoredAppearance and
        // applyTint cast back or compare, so no separate lookup table is needed.
        m_appearance->addButton(segment, int(setting));
    }
    // idClicked fires for clicks and not for setChecked, so showStoredAppearance can change the
    // checks without writing the setting again.
    connect(m_appearance, &QButtonGroup::idClicked, this, [this](int id) {
        ui::storeAppearance(m_settings, ui::AppearanceSetting(id));
        Q_EMIT appearanceChosen();
    });
    content->addWidget(picker);
    content->addWidget(
        ui::makeText(tr("System follows your device, including any schedule you have set. Reading late? Dark. "
                        "Bright room? Light."),
            theme(ui::TextStyle::Caption), NamedColor::VInkSecondary, this));
}

void AppearanceCard::showStoredAppearance()
{
    const std::optional<ui::AppearanceSetting> current = ui::appearanceSettingFromRaw(ui::storedAppearanceText(m_settings));
    // Text that names no setting leaves the optional empty and unchecks each segment. An exclusive
    // group would refuse to uncheck its checked button, so this loop relies on
    // setExclusive(false).
    for (QAbstractButton *segment : m_appearance->buttons())
        segment->setChecked(current && m_appearance->id(segment) == int(*current));
}

QString AppearanceCard::symbol(ui::AppearanceSetting setting)
{
    switch (setting) {
    case ui::AppearanceSetting::System:
        return QStringLiteral("circle.lefthalf.filled");
    case ui::AppearanceSetting::Light:
        return QStringLiteral("sun.max");
    case ui::AppearanceSetting::Dark:
        return QStringLiteral("moon");
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a new setting has no symbol.
    return {};
}

void AppearanceCard::applyTint()
{
    // The chosen segment is told by its accent outline and label, not by the surface alone: in dark
    // the surface and the picker's fill are nearly the same shade.
    for (QAbstractButton *segment : m_appearance->buttons()) {
        const bool on = segment->isChecked();
        const QColor label = VarnelTheme::color(on ? NamedColor::VAccentText : NamedColor::VInkSecondary);
        // The unchecked segment keeps a transparent border of the same 1px width, so its label and
        // icon don't shift when the outline appears.
        segment->setStyleSheet(
            QStringLiteral("QPushButton { border: %1; border-radius: 7px; background: %2; color: %3; }")
                .arg(on ? QStringLiteral("1px solid ") + VarnelTheme::color(NamedColor::VAccentText).name()
                        : QStringLiteral("1px solid transparent"),
                    on ? VarnelTheme::color(NamedColor::VSurface).name() : QStringLiteral("transparent"),
                    label.name()));
        const qreal ratio = segment->devicePixelRatioF();
        // The glyph is drawn in the label's colour, so it has to be made again whenever the check
        // or the theme changes.
        QPixmap glyph = QPixmap::fromImage(
            ui::symbolImage(symbol(ui::AppearanceSetting(m_appearance->id(segment))), 14, label, ratio));
        // Without the ratio, an image of 28 pixels for a 2x screen would count as 28 units wide
        // instead of 14.
        glyph.setDevicePixelRatio(ratio);
        segment->setIcon(QIcon(glyph));
    }
}

} // namespace screens
