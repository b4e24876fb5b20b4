/*
 * Builds the column of texts once in the constructor, then leaves all later changes to setLernit,
 * which rewrites every text and switches parts on or off. Nothing is created or removed after
 * construction, so repeated calls are cheap and leave no remains of the previous Lernit. The
 * reading methods answer from the widgets themselves, through the hidden flags that setLernit
 * sets, so they report what the header shows without a second copy of the state.
 */
#include "LernitHeaderView.h"

#include "LernitDetailTexts.h"
#include "LernitStudyRules.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>

namespace study {

using ui::NamedColor;
using ui::VarnelTheme;

LernitHeaderView::LernitHeaderView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lernit-header"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QFont kickerFont = VarnelTheme::font(13, QFont::Bold);
    // Absolute spacing is counted in pixels, so this adds one pixel between letters; as a
    // percentage, 1 would squeeze the letters together.
    kickerFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    auto *kicker = ui::makeText(LernitDetailTexts::kicker(), kickerFont, NamedColor::VAccentText, 1, this);
    column->addWidget(kicker);
    m_title = ui::makeText({}, VarnelTheme::font(24, QFont::Bold), NamedColor::VInk, 0, this);
    m_title->setObjectName(QStringLiteral("lernit-title"));
    m_title->setRole(ui::ClampedText::Role::Heading);
    column->addWidget(m_title);

    // The row holds both the name and the loading pair; setLernit shows one or the other in the
    // same place.
    m_instructorRow = new QWidget(this);
    m_instructorRow->setObjectName(QStringLiteral("lernit-instructor-row"));
    auto *row = new QHBoxLayout(m_instructorRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(
        new ui::SymbolView(QStringLiteral("person.crop.circle.fill"), 18, NamedColor::VInkSecondary, m_instructorRow));
    m_instructor
        = ui::makeText({}, VarnelTheme::font(15, QFont::DemiBold), NamedColor::VInkSecondary, 1, m_instructorRow);
    m_instructor->setObjectName(QStringLiteral("lernit-instructor"));
    row->addWidget(m_instructor);
    m_loading = ui::makeText(LernitDetailTexts::loadingInstructor(), VarnelTheme::font(15, QFont::Medium),
        NamedColor::VInkSecondary, 1, m_instructorRow);
    m_loading->setObjectName(QStringLiteral("lernit-instructor-loading"));
    // The text may not grow past its size hint, so the spinner stays right beside it and the
    // stretch takes the spare width.
    m_loading->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(m_loading);
    m_spinner = new ui::ActivityIndicator(NamedColor::VAccent, 12, m_instructorRow);
    row->addWidget(m_spinner);
    row->addStretch(1);
    column->addWidget(m_instructorRow);

    m_summary = ui::makeText({}, VarnelTheme::font(16, QFont::Medium), NamedColor::VInk, 0, this);
    m_summary->setObjectName(QStringLiteral("lernit-summary"));
    m_summary->setLineSpacing(4);
    column->addWidget(m_summary);
}

void LernitHeaderView::setLernit(const catalogue::Lernit &lernit, bool didAttemptDetail)
{
    m_title->setText(lernit.displayTitle());
    const bool known = LernitStudyRules::showsInstructor(lernit, didAttemptDetail);
    // Emptied while unknown, so that a name from an earlier call does not linger in the hidden
    // label.
    m_instructor->setText(known ? lernit.instructorDisplayName() : QString());
    m_instructor->setVisible(known);
    m_loading->setVisible(!known);
    m_spinner->setVisible(!known);
    m_instructorRow->setAccessibleName(known ? lernit.instructorDisplayName() : LernitDetailTexts::loadingInstructor());
    m_summary->setText(lernit.displaySummary());
    // Hiding the label, not just emptying it, also removes the 12-point gap above it from the
    // column.
    m_summary->setVisible(!lernit.displaySummary().isEmpty());
}

QString LernitHeaderView::title() const
{
    return m_title->text();
}

QString LernitHeaderView::instructorText() const
{
    // isHidden tells what setLernit chose even before the page is on screen, when isVisible would
    // be false for both labels.
    return m_instructor->isHidden() ? m_loading->text() : m_instructor->text();
}

bool LernitHeaderView::isLoadingInstructor() const
{
    return !m_loading->isHidden();
}

QString LernitHeaderView::summary() const
{
    return m_summary->isHidden() ? QString() : m_summary->text();
}

} // namespace study
