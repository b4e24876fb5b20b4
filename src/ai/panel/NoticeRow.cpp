/*
 * Lays out a caption between two thin rules in a single row. The constructor builds everything
 * once; setText() then changes the caption and the accessible name together, and text() reads back
 * from the caption itself.
 */
#include "ai/panel/NoticeRow.h"

#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/RoundedSurface.h"

#include <QBoxLayout>

namespace ai::panel {

namespace {

QWidget *makeRule(QWidget *parent)
{
    auto *rule = new ui::RoundedSurface(ui::NamedColor::VDivider, 0, parent);
    rule->setFixedHeight(1);
    // Keeps a stub of the rule on each side when a long text leaves no spare width.
    rule->setMinimumWidth(12);
    rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return rule;
}

} // namespace

NoticeRow::NoticeRow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ai-notice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Stretch 1 on both rules and 0 on the text shares the spare width equally, which centres the
    // caption.
    row->addWidget(makeRule(this), 1, Qt::AlignVCenter);
    m_text = ui::makeText({}, ui::VarnelTheme::font(ui::TextStyle::Caption), ui::NamedColor::VInkSecondary, 0, this);
    m_text->setObjectName(QStringLiteral("ai-notice-text"));
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addWidget(makeRule(this), 1, Qt::AlignVCenter);
}

void NoticeRow::setText(const QString &text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

QString NoticeRow::text() const
{
    return m_text->text();
}

} // namespace ai::panel
