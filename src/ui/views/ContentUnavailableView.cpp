/*
 * Shows a symbol, a heading, an optional description and buttons in a column centred between two
 * equal stretches. The constructor lays out all but the buttons; addAction() slips those in above
 * the lower stretch, which must therefore stay the last item. The search functions at the end
 * build such a view and retitle it as the typed text changes.
 */
#include "ContentUnavailableView.h"

#include "BrowsingWidgets.h"
#include "ui/VarnelTheme.h"
#include "ui/views/PushButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>

namespace ui {

using ui::NamedColor;
using ui::VarnelTheme;

ContentUnavailableView::ContentUnavailableView(
    const QString &symbol, NamedColor symbolColor, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(320);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(10);
    column->addStretch(1);
    auto *icon = new ui::SymbolView(symbol, 44, symbolColor, this);
    icon->setObjectName(QStringLiteral("unavailable-symbol"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_title = makeText(title, VarnelTheme::font(22, QFont::Bold), NamedColor::VInk, 0, this);
    m_title->setObjectName(QStringLiteral("unavailable-title"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setRole(ui::ClampedText::Role::Heading);
    column->addWidget(m_title);
    m_description = makeText({}, VarnelTheme::font(ui::TextStyle::Body), NamedColor::VInkSecondary, 0, this);
    m_description->setObjectName(QStringLiteral("unavailable-description"));
    m_description->setAlignment(Qt::AlignHCenter);
    // Hidden while empty, so the column reserves neither a line nor spacing for it;
    // setDescription() shows it once there is text.
    m_description->hide();
    column->addWidget(m_description);
    column->addStretch(1);
    setAccessibleName(title);
}

void ContentUnavailableView::setTitle(const QString &title)
{
    m_title->setText(title);
    // The accessible name is a separate copy of the title and would go stale if only the label
    // changed.
    setAccessibleName(title);
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

void ContentUnavailableView::setDescription(const QString &description)
{
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}

// The button comes back unconnected, for the caller to hook up; repeated calls stack buttons in
// call order.
QPushButton *ContentUnavailableView::addAction(const QString &text, const QString &identifier)
{
    auto *button = new PushButton(text, this);
    button->setObjectName(identifier);
    button->setStyle(ui::VarnelPrimaryButtonStyle::shared());
    button->setMaximumWidth(260);
    button->setMinimumWidth(200);
    // Holds because the constructor installs a QVBoxLayout; another kind of layout would make this
    // cast invalid.
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Both inserts go just before the lower stretch. A new column has 5 items, so the gap lands at
    // index 4, the button at 5, and the stretch moves to 6.
    column->insertSpacing(column->count() - 1, 6);
    column->insertWidget(column->count() - 1, button, 0, Qt::AlignHCenter);
    return button;
}

ContentUnavailableView *makeSearchNoResultsView(QWidget *parent)
{
    // The title starts empty; setSearchNoResultsText() has to be called before the view has a
    // heading to show.
    auto *view = new ContentUnavailableView(QStringLiteral("magnifyingglass"), NamedColor::VInkSecondary, {}, parent);
    view->setDescription(QObject::tr("Check the spelling or try a new search."));
    return view;
}

void setSearchNoResultsText(ContentUnavailableView *view, const QString &typed)
{
    view->setTitle(QObject::tr("No Results for “%1”").arg(typed));
}

} // namespace ui
