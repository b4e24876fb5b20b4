/*
 * Lays out a course's cover and texts once, and replaces just the badge when the session store
 * changes. While building, the constructor collects the shown texts in m_texts, title first, and
 * ends with followStore(), which the two connected store signals also call. That method compares
 * the store's answer with m_badge, rebuilds the label if needed and refreshes the accessible name,
 * which combines m_texts with the badge. The title must therefore be in m_texts before
 * followStore() first runs.
 */
#include "CourseCard.h"

#include "BrowsingTexts.h"
#include "CourseCover.h"
#include "account/AuthenticationStore.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"

#include <QBoxLayout>
#include <QLayout>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

CourseCard::CourseCard(account::AuthenticationStore &store, const catalogue::VarnelCourse &course,
    ui::CoverImageLoader &covers, QWidget *parent)
    : ui::CardButton(NamedColor::VSurface, 18, NamedColor::VControlBorder, parent), m_store(store), m_course(course)
{
    setObjectName(QStringLiteral("course-card-") + QString::number(course.id()));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(10);
    stack->addWidget(new CourseCover(course.imageURL(), covers, this));

    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    QFont kicker = VarnelTheme::font(12, QFont::Bold);
    kicker.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    status->addWidget(ui::makeText(tr("COURSE"), kicker, NamedColor::VAccentText, 1, this));
    // A permanent slot holds the badge's place between the kicker and the stretch, so
    // followStore() can delete and recreate the label without working out a position in the row.
    m_badgeSlot = new QWidget(this);
    auto *badgeLayout = new QHBoxLayout(m_badgeSlot);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    status->addWidget(m_badgeSlot);
    status->addStretch(1);
    stack->addLayout(status);

    auto *title = ui::makeText(course.displayTitle(), VarnelTheme::font(17, QFont::Bold), NamedColor::VInk, 2, this);
    title->setObjectName(QStringLiteral("course-card-title"));
    stack->addWidget(title);
    m_texts << course.displayTitle();
    if (course.hasInstructorName()) {
        stack->addWidget(ui::makeText(
            course.instructorDisplayName(), VarnelTheme::font(15, QFont::Medium), NamedColor::VInkSecondary, 1, this));
        m_texts << course.instructorDisplayName();
    }
    if (!course.displaySummary().isEmpty()) {
        stack->addWidget(ui::makeText(
            course.displaySummary(), VarnelTheme::font(ui::TextStyle::Footnote), NamedColor::VInkSecondary, 2, this));
        m_texts << course.displaySummary();
    }
    const QString count = lernitCountText(lernitCount(course));
    auto *countLabel = new ui::SymbolLabel(
        QStringLiteral("list.number"), count, VarnelTheme::font(13, QFont::DemiBold), NamedColor::VAccentText, this);
    countLabel->setObjectName(QStringLiteral("course-card-lernit-count"));
    stack->addWidget(countLabel);
    m_texts << count;
    // Takes up the spare height when the card is taller than its content, which keeps the texts at
    // the top.
    stack->addStretch(1);

    connect(&m_store, &account::AuthenticationStore::enrolmentsChanged, this, &CourseCard::followStore);
    connect(&m_store, &account::AuthenticationStore::phaseChanged, this, &CourseCard::followStore);
    followStore();
}

// An unknown chapter count is taken as 0, so the larger figure wins: a count of 5 with 3 linked
// Lernits gives 5, and no count with 3 linked gives 3.
qint64 CourseCard::lernitCount(const catalogue::VarnelCourse &course)
{
    return std::max<qint64>(course.chapterCount().value_or(0), course.linkedLernits().size());
}

// Reads m_badge, not the store, so followStore() has to update the member before it asks for the
// text.
QString CourseCard::badgeText() const
{
    switch (m_badge) {
    case StandingBadge::Passed:
        return tr("Completed");
    case StandingBadge::Enrolled:
        return tr("Enrolled");
    case StandingBadge::None:
        break;
    }
    return {};
}

// Sets a floor under the content's own height: 240 becomes 285, while 320 stays 320.
int CourseCard::heightForWidth(int width) const
{
    return std::max(minimumCardHeight, ui::CardButton::heightForWidth(width));
}

void CourseCard::followStore()
{
    const StandingBadge badge = courseBadge(m_store, m_course.id());
    // Nothing to rebuild if the badge is unchanged and its label exists, or if no badge is wanted.
    // The name is still refreshed, because on the first call for a course without a badge it has
    // not been set yet.
    if (badge == m_badge && (m_badgeLabel || badge == StandingBadge::None)) {
        updateAccessibleName();
        return;
    }
    m_badge = badge;
    delete m_badgeLabel;
    m_badgeLabel = nullptr;
    if (badge != StandingBadge::None) {
        const bool passed = badge == StandingBadge::Passed;
        m_badgeLabel = new ui::SymbolLabel(
            passed ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("person.crop.circle.badge.checkmark"),
            badgeText(), VarnelTheme::font(12, QFont::Bold), passed ? NamedColor::VSuccess : NamedColor::VAccentText,
            m_badgeSlot);
        m_badgeLabel->setObjectName(QStringLiteral("course-card-badge"));
        // Set on each new label, since it is created after the card was built; mouse events pass
        // it by instead of stopping there.
        m_badgeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_badgeSlot->layout()->addWidget(m_badgeLabel);
    }
    updateAccessibleName();
}

// The badge is spoken right after the title, then the remaining texts in the order shown, such as
// "Course. <title>. Enrolled. <instructor>. <summary>. <count>". An absent badge, instructor or
// summary is left out, so no empty part appears between the full stops.
void CourseCard::updateAccessibleName()
{
    QStringList parts;
    parts << tr("Course") << m_texts.first();
    if (!badgeText().isEmpty())
        parts << badgeText();
    parts << m_texts.mid(1);
    setAccessibleName(parts.join(QStringLiteral(". ")));
}

} // namespace screens
