/*
 * Lays out a fixed column of icon, title, hint and button, of which only the title changes later.
 * The constructor leaves that title empty, so setSearchText() has to run before the panel says
 * what was searched for. The clear button is not connected to anything here: the owner reaches it
 * through clearButton() and decides what clearing means.
 */
#include "NoResultsPanel.h"

#include "BrowsingTexts.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/PushButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

NoResultsPanel::NoResultsPanel(QWidget *parent) : ui::RoundedSurface(NamedColor::VSurface, 18, parent)
{
    setObjectName(QStringLiteral("catalog-no-results"));
    setBorder(NamedColor::VDivider);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 44, 16, 44);
    column->setSpacing(12);
    auto *icon = new ui::SymbolView(QStringLiteral("magnifyingglass"), 30, NamedColor::VAccent, this);
    icon->setFrame(QSize(66, 66), NamedColor::VAccentSoft);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_title = ui::makeText({}, VarnelTheme::font(17, QFont::Bold), NamedColor::VInk, 0, this);
    m_title->setObjectName(QStringLiteral("catalog-no-results-title"));
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    auto *body = ui::makeText(hint(), VarnelTheme::font(ui::TextStyle::Footnote), NamedColor::VInkSecondary, 0, this);
    body->setAlignment(Qt::AlignHCenter);
    body->setMaximumWidth(320);
    // Centred by stretches, not by a layout alignment: an aligned item would be given its one-line
    // height and lose its other lines.
    auto *centring = new QHBoxLayout;
    // The text's stretch of 100 against 1 on each side gives it nearly all of a narrow row. On a
    // wide one it stops at its 320 maximum and the two sides share the rest equally: a 400 wide
    // row leaves about 40 on each side.
    centring->addStretch(1);
    centring->addWidget(body, 100);
    centring->addStretch(1);
    column->addLayout(centring);
    column->addSpacing(4);
    m_clear = new ui::PushButton(tr("Clear search"), this);
    m_clear->setObjectName(QStringLiteral("catalog-no-results-clear-button"));
    m_clear->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    m_clear->setMaximumWidth(220);
    m_clear->setMinimumWidth(180);
    column->addWidget(m_clear, 0, Qt::AlignHCenter);
}

void NoResultsPanel::setSearchText(const QString &typed)
{
    m_title->setText(exploreNoResultsTitle(typed));
    // Read back from the label, so the spoken name and the visible title cannot differ.
    setAccessibleName(m_title->text());
}

QString NoResultsPanel::title() const
{
    return m_title->text();
}

QString NoResultsPanel::hint()
{
    return tr("Search matches Lernit titles, summaries, and any instructor already loaded.");
}

} // namespace screens
