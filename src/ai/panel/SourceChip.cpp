/*
 * Builds a capsule for one attached source and turns clicks on its buttons into signals. The chip
 * keeps its own copy of the attachment and changes nothing itself: the pin symbol is chosen at
 * construction, so showing another pinned state takes a new chip.
 */
#include "ai/panel/SourceChip.h"

#include "ai/panel/PanelButton.h"
#include "ai/panel/PanelTexts.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>

namespace ai::panel {

using ui::NamedColor;
using ui::VarnelTheme;

namespace {

// The button gets an empty text and shows a symbol alone, so the spoken name is what tells
// assistive technologies its purpose.
PanelButton *makeSymbolButton(const QString &symbol, const QString &name, const QString &spoken, QWidget *parent)
{
    PanelButton::Look look;
    look.symbolPoints = 12;
    look.color = NamedColor::VInkSecondary;
    look.horizontalPadding = 3;
    look.minimumHeight = 18;
    auto *button = new PanelButton(symbol, {}, VarnelTheme::font(13, QFont::DemiBold), look, parent);
    button->setObjectName(name);
    button->setAccessibleName(spoken);
    return button;
}

} // namespace

SourceChip::SourceChip(const grounding::SourceAttachment &attachment, bool pinned, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VSurfaceMuted, 0, parent), m_attachment(attachment),
      m_remove(makeSymbolButton(QStringLiteral("xmark"), QStringLiteral("ai-tray-remove"),
          panelTexts::removeSource(attachment.label()), this))
{
    setShape(Shape::Capsule);
    setBorder(NamedColor::VControlBorder);
    setObjectName(QStringLiteral("ai-tray-") + attachment.id());
    setAccessibleName(attachment.label());
    // Fixed both ways, so a layout neither stretches nor squeezes the capsule; a crowded row has
    // to scroll instead.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(4);
    // The pinned argument matters in this branch alone; for other kinds m_pin stays null.
    if (attachment.kind() == grounding::SourceAttachment::Kind::CurrentPage) {
        m_pin = makeSymbolButton(pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"),
            QStringLiteral("ai-tray-pin"), pinned ? panelTexts::unpinPage() : panelTexts::pinPage(), this);
        row->addWidget(m_pin);
        connect(m_pin, &QAbstractButton::clicked, this, &SourceChip::pinToggled);
    }
    auto *label = ui::makeText(attachment.label(), VarnelTheme::font(13, QFont::DemiBold), NamedColor::VInk, 1, this);
    label->setObjectName(QStringLiteral("ai-tray-label"));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The width comes from the whole label plus 2 pixels of slack, so the label is laid out at
    // full length.
    label->setFixedWidth(QFontMetrics(label->font()).horizontalAdvance(attachment.label()) + 2);
    row->addWidget(label);
    row->addWidget(m_remove);
    connect(m_remove, &QAbstractButton::clicked, this, &SourceChip::removeRequested);
}

} // namespace ai::panel
