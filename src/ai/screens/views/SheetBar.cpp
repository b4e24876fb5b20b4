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
    m_title->setFont(VarnelTheme::font(ui::TextStyle::Headline));
    m_title->setMaximumLines(1);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setRole(ui::ClampedText::Role::Heading);
    layout->addWidget(m_leading, 0, Qt::AlignVCenter);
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

QPushButton *SheetBar::makeButton(const QString &text, const QString &name)
{
    auto *button = new ui::PushButton(text, this);
    button->setObjectName(m_prefix + u'-' + name);
    button->setFlat(true);
    // In a dialog a push button would otherwise become the default one, and Return typed into a
    // field of the page would press it.
    button->setAutoDefault(false);
    button->setFont(VarnelTheme::font(ui::TextStyle::Headline));
    button->setCursor(Qt::PointingHandCursor);
    m_buttons.append(button);
    applyTint();
    return button;
}

void SheetBar::balance()
{
    // Both ends as wide as the wider one keeps the title over the middle of the sheet.
    m_leading->setMinimumWidth(0);
    m_trailing->setMinimumWidth(0);
    const int width = std::max(m_leading->sizeHint().width(), m_trailing->sizeHint().width());
    m_leading->setMinimumWidth(width);
    m_trailing->setMinimumWidth(width);
}

void SheetBar::changeEvent(QEvent *event)
{
    ui::RoundedSurface::changeEvent(event);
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
