/*
 * Lays out an icon and a fixed-size label in a row inside a capsule, and takes its own size from
 * that row.
 */
#include "OfflineBadge.h"

#include "ClampedText.h"
#include "SymbolView.h"
#include "ui/VarnelTheme.h"

#include <QBoxLayout>

namespace ui {

OfflineBadge::OfflineBadge(QWidget *parent) : RoundedSurface(NamedColor::VSuccessSoft, 0, parent)
{
    // A capsule rounds by half its height, so the radius of 0 given to the base has no effect.
    setShape(Shape::Capsule);
    setObjectName(QStringLiteral("offline-badge"));
    // Clicks on the badge go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    auto *label = new ClampedText(tr("Saved"), this);
    label->setFont(VarnelTheme::font(12, QFont::DemiBold));
    label->setColor(NamedColor::VSuccess);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Must follow setFont(), since the hint being frozen here is measured with that font.
    label->setFixedSize(label->sizeHint());
    auto *icon = new SymbolView(QStringLiteral("arrow.down.circle.fill"), 12, NamedColor::VSuccess, this);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(label, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OfflineBadge::sizeHint() const
{
    return layout()->sizeHint();
}

} // namespace ui
