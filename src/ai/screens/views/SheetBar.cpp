/*
 * Lays out three slots in a row, leading, title and trailing, and keeps the title centred by
 * giving both ends the same minimum width. Whatever can change a width ends in balance(): adding a
 * control, a new title, a resize, or a watched leading widget being shown or hidden. Buttons made
 * here are also kept in m_buttons, so that applyTint can recolour them when the palette changes.
 */
#include "SheetBar.h"

#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"

#include <QBoxLayout>
#include <QEvent>

namespace ai::screens {

using ui::NamedColor;
using ui::VarnelTheme;

SheetBar::SheetBar(const QString &title, const QString &identifierPrefix, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VSurface, 0, parent), m_prefix(identifierPrefix)
{
    setObjectName(identifierPrefix + QStringLiteral("-bar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    m_leading = new QWidget(this);
    auto *leading = new QHBoxLayout(m_leading);
    leading->setContentsMargins(0, 0, 0, 0);
    m_trailing = new QWidget(this);
    auto *trailing = new QHBoxLayout(m_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    m_title = new ui::ClampedText(title, this);
    m_title->setObjectName(identifierPrefix + QStringLiteral("-title"));
    m_title->setFont(VarnelTheme::font(ui::TextStyle::Headline, ui::FontDesign::Rounded));
    m_title->setMaximumLines(1);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setRole(ui::ClampedText::Role::Heading);
    layout->addWidget(m_leading, 0, Qt::AlignVCenter);
    // The title alone has a stretch factor, so it takes all the width the two ends do not claim.
    layout->addWidget(m_title, 1, Qt::AlignVCenter);
    layout->addWidget(m_trailing, 0, Qt::AlignVCenter);
    setMinimumHeight(48);
}

QString SheetBar::title() const
{
    return m_title->text();
}

void SheetBar::setTitle(const QString &title)
{
    m_title->setText(title);
    balance();
}

QPushButton *SheetBar::addLeading(const QString &text, const QString &name)
{
    QPushButton *button = makeButton(text, name);
    m_leading->layout()->addWidget(button);
    balance();
    return button;
}

QPushButton *SheetBar::addTrailing(const QString &text, const QString &name)
{
    QPushButton *button = makeButton(text, name);
    m_trailing->layout()->addWidget(button);
    balance();
    return button;
}

void SheetBar::addLeadingWidget(QWidget *widget)
{
    widget->setParent(m_leading);
    m_leading->layout()->addWidget(widget);
    // The filter tells balance() when the widget is shown or hidden later. The widget is not put
    // in m_buttons, so it keeps its own colours.
    widget->installEventFilter(this);
    balance();
}

QPushButton *SheetBar::makeButton(const QString &text, const QString &name)
{
    auto *button = new ui::PushButton(text, this);
    button->setObjectName(m_prefix + u'-' + name);
    // The mnemonic mark is dropped from the spoken name: "&Cancel" is read as "Cancel".
    button->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    button->setFlat(true);
    // In a dialog a push button would otherwise become the default one, and Return typed into a
    // field of the page would press it.
    button->setAutoDefault(false);
    button->setFont(VarnelTheme::font(ui::TextStyle::Headline, ui::FontDesign::Rounded));
    button->setCursor(Qt::PointingHandCursor);
    // Appended before applyTint, which colours only the buttons in this list.
    m_buttons.append(button);
    applyTint();
    return button;
}

void SheetBar::balance()
{
    // Both ends as wide as the wider one keep the title over the middle of the sheet, while the
    // title still fits between them; on a narrow sheet the title takes what the ends leave.
    const int leading = m_leading->layout()->sizeHint().width();
    // The inner layouts are measured, not the end widgets, so a minimum width set by an earlier
    // call does not feed into this one and the ends can shrink again.
    const int trailing = m_trailing->layout()->sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right() - 2 * layout()->spacing();
    const int wider = std::max(leading, trailing);
    // Width 400 with these margins and spacing leaves room 360. Ends of 80 and 50 leave 360 - 160
    // = 200, so a title of up to 200 is centred and both ends become 80. At width 300 only 100
    // would be left, so a title of 150 makes the ends keep 80 and 50.
    const bool centred = room - 2 * wider >= m_title->sizeHint().width();
    const int leadingWidth = centred ? wider : leading;
    const int trailingWidth = centred ? wider : trailing;
    // A new minimum makes the layout run again, and balance() is itself called from resizeEvent,
    // so an unchanged width is left alone.
    if (m_leading->minimumWidth() != leadingWidth)
        m_leading->setMinimumWidth(leadingWidth);
    if (m_trailing->minimumWidth() != trailingWidth)
        m_trailing->setMinimumWidth(trailingWidth);
}

void SheetBar::resizeEvent(QResizeEvent *event)
{
    ui::RoundedSurface::resizeEvent(event);
    balance();
}

bool SheetBar::eventFilter(QObject *watched, QEvent *event)
{
    // The ToParent events also come while the sheet itself is not on screen, so the widths are
    // right before it first appears.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        balance();
    return ui::RoundedSurface::eventFilter(watched, event);
}

void SheetBar::changeEvent(QEvent *event)
{
    ui::RoundedSurface::changeEvent(event);
    // The tint is a fixed colour stored in each button's palette, so it must be looked up again
    // when the theme's colours change. Setting a child's palette sends no palette event to the
    // bar, so this does not loop.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyTint();
}

void SheetBar::applyTint()
{
    for (QPushButton *button : std::as_const(m_buttons)) {
        QPalette tint = button->palette();
        tint.setColor(QPalette::ButtonText, VarnelTheme::color(NamedColor::VAccentText));
        button->setPalette(tint);
    }
}

} // namespace ai::screens
