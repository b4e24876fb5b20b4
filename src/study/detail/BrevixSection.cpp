/*
 * Builds a fixed heading and explanation once, and below them a nested layout that holds nothing
 * but the address rows. setURLs throws the rows away and makes new ones when the list differs, and
 * each row's click is passed on as a signal carrying its address.
 */
#include "BrevixSection.h"

#include "BrevixRow.h"
#include "LernitDetailTexts.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>

namespace study {

using ui::NamedColor;

BrevixSection::BrevixSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lernit-brevixes"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = ui::makeText(
        LernitDetailTexts::brevixHeading(), ui::VarnelTheme::font(17, QFont::Bold), NamedColor::VInk, 0, this);
    heading->setRole(ui::ClampedText::Role::Heading);
    column->addWidget(heading);
    column->addWidget(ui::makeText(LernitDetailTexts::brevixExplanation(),
        ui::VarnelTheme::font(ui::TextStyle::Footnote), NamedColor::VInkSecondary, 0, this));
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(8);
    column->addLayout(m_rowsLayout);
}

void BrevixSection::setURLs(const QList<QUrl> &urls)
{
    if (urls == m_urls && !m_rows.isEmpty())
        return;
    m_urls = urls;
    // Deleting a row also takes it out of the layout and drops its click connection, so only the
    // pointers are left to clear.
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const QUrl &url : urls) {
        auto *row = new BrevixRow(url, this);
        // The row is not in m_rows yet, so the names count from 0.
        row->setObjectName(QStringLiteral("lernit-brevix-") + QString::number(m_rows.size()));
        connect(row, &QAbstractButton::clicked, this, [this, url] { Q_EMIT brevixOpened(url); });
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
}

} // namespace study
