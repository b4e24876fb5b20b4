/*
 * Shows a description that folds to a few lines when it is long. The study rules decide whether a
 * text can fold, the toggle records whether the learner has expanded it, and apply turns these two
 * facts into the line limit and the toggle's look. Code that changes either of them must call
 * apply afterwards, as setDescription and toggleDescription do.
 */
#include "LernitAboutSection.h"

#include "LernitDetailTexts.h"
#include "LernitStudyRules.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/TextLinkButton.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>

namespace study {

using ui::NamedColor;
using ui::VarnelTheme;

LernitAboutSection::LernitAboutSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lernit-about"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = ui::makeText(
        LernitDetailTexts::aboutHeading(), VarnelTheme::font(17, QFont::Bold), NamedColor::VInk, 0, this);
    heading->setRole(ui::ClampedText::Role::Heading);
    column->addWidget(heading);
    m_text = ui::makeText({}, VarnelTheme::font(ui::TextStyle::Callout), NamedColor::VInkSecondary, 0, this);
    m_text->setObjectName(QStringLiteral("lernit-description"));
    m_text->setLineSpacing(3);
    m_text->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *copy = new QAction(tr("Copy"), m_text);
    // Copies the stored description, so the whole text reaches the clipboard even while it is
    // folded. It is read at the moment of the click, so a later setDescription is followed.
    connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(m_description); });
    m_text->addAction(copy);
    column->addWidget(m_text);
    m_toggle = new ui::TextLinkButton(
        LernitDetailTexts::showMore(), VarnelTheme::font(15, QFont::DemiBold), NamedColor::VAccentText, this);
    m_toggle->setObjectName(QStringLiteral("lernit-description-toggle"));
    m_toggle->setMinimumHeight(44);
    connect(m_toggle, &QAbstractButton::clicked, this, &LernitAboutSection::toggleDescription);
    column->addWidget(m_toggle, 0, Qt::AlignLeft);
    apply();
}

void LernitAboutSection::setDescription(const QString &description)
{
    if (description == m_description)
        return;
    m_description = description;
    // Must be settled before apply, which reads it. m_expanded is left alone, so a page the
    // learner has expanded stays expanded when its description changes.
    m_collapsible = LernitStudyRules::isCollapsibleDescription(description);
    m_text->setText(description);
    apply();
}

void LernitAboutSection::toggleDescription()
{
    m_expanded = !m_expanded;
    apply();
}

int LernitAboutSection::shownLineLimit() const
{
    return m_text->maximumLines();
}

QString LernitAboutSection::toggleText() const
{
    return m_toggle->text();
}

void LernitAboutSection::apply()
{
    const bool folded = m_collapsible && !m_expanded;
    // A limit of 0 shows the whole text. A collapsible text that is not expanded gets the short
    // limit; one that is expanded, or too short to fold, gets 0.
    m_text->setMaximumLines(folded ? LernitStudyRules::collapsedDescriptionLines : 0);
    m_toggle->setVisible(m_collapsible);
    m_toggle->setText(m_expanded ? LernitDetailTexts::showLess() : LernitDetailTexts::showMore());
    m_toggle->setAccessibleName(m_toggle->text());
    // The two labels can differ in width, so the layout is told to measure the toggle again.
    m_toggle->updateGeometry();
}

} // namespace study
