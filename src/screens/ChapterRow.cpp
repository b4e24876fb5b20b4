/*
 * Lays out a chapter once and then keeps its status current. The constructor builds the number,
 * title, fixed facts and chevron from its own copy of the chapter, and those parts stay as built.
 * Both connected store signals lead to followStore(), which asks chapterBadge() again, swaps the
 * status label when the answer differs and rewrites the accessible name. The answer is kept in
 * m_badge, which facts() reads, so m_badge has to be current before facts() is called.
 */
#include "ChapterRow.h"

#include "BrowsingTexts.h"
#include "account/AuthenticationStore.h"
#include "catalogue/HtmlText.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

// The HTML title is reduced to plain text once, into m_title, so the visible label and the
// accessible name use the same words.
ChapterRow::ChapterRow(
    account::AuthenticationStore &store, const catalogue::LinkedLernit &chapter, int number, QWidget *parent)
    : ui::CardButton(NamedColor::VSurface, 14, NamedColor::VControlBorder, parent), m_store(store), m_chapter(chapter),
      m_title(catalogue::plainTextFromHTML(chapter.title))
{
    setObjectName(QStringLiteral("course-chapter-") + QString::number(chapter.id));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);

    QFont numberFont = VarnelTheme::font(15, QFont::Bold);
    auto *circle = new ui::RoundedSurface(NamedColor::VAccentSoft, 13, this);
    circle->setFixedSize(26, 26);
    auto *circleLayout = new QHBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    auto *digits = ui::makeText(QString::number(number), numberFont, NamedColor::VAccentText, 1, circle);
    digits->setAlignment(Qt::AlignHCenter);
    digits->setAccessibleName({});
    circleLayout->addWidget(digits, 0, Qt::AlignCenter);
    row->addWidget(circle, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = ui::makeText(m_title, VarnelTheme::font(15, QFont::DemiBold), NamedColor::VInk, 0, this);
    title->setObjectName(QStringLiteral("course-chapter-title"));
    column->addWidget(title);
    m_facts = new QWidget(this);
    auto *factsRow = new QHBoxLayout(m_facts);
    factsRow->setContentsMargins(0, 0, 0, 0);
    factsRow->setSpacing(10);
    const QFont caption = VarnelTheme::font(ui::TextStyle::Caption);
    // An unknown duration and one of zero minutes both give no fact.
    if (chapter.durationMinutes && *chapter.durationMinutes > 0)
        m_fixedFacts << tr("%1 min").arg(*chapter.durationMinutes);
    // Unlike the minutes, a known count of zero still adds a fact.
    if (chapter.componentCount)
        m_fixedFacts << componentCountText(*chapter.componentCount);
    for (const QString &fact : std::as_const(m_fixedFacts)) {
        auto *label = ui::makeText(fact, caption, NamedColor::VInkSecondary, 1, m_facts);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Pinned to its natural width, so a narrow row does not squeeze the fact; the stretch
        // after the labels takes the spare room.
        label->setFixedWidth(label->sizeHint().width());
        factsRow->addWidget(label);
    }
    factsRow->addStretch(1);
    column->addWidget(m_facts);
    row->addLayout(column, 1);
    row->addWidget(
        new ui::SymbolView(QStringLiteral("chevron.right"), 13, NamedColor::VInkTertiary, this), 0, Qt::AlignVCenter);

    connect(&m_store, &account::AuthenticationStore::enrolmentsChanged, this, &ChapterRow::followStore);
    connect(&m_store, &account::AuthenticationStore::phaseChanged, this, &ChapterRow::followStore);
    m_badge = StandingBadge::Enrolled; // differs from any real answer below, so the first pass builds
    followStore();
}

// Built afresh on each call from the fixed facts and m_badge: 12 minutes, 3 components and a
// passed chapter give "12 min", "3 components", "Passed". Without a badge only the fixed facts
// remain.
QStringList ChapterRow::facts() const
{
    QStringList all = m_fixedFacts;
    if (m_badge == StandingBadge::Passed)
        all << tr("Passed");
    else if (m_badge == StandingBadge::Enrolled)
        all << tr("Enrolled");
    return all;
}

void ChapterRow::followStore()
{
    const StandingBadge badge = chapterBadge(m_store, m_chapter.id);
    // The second test covers a badge that equals m_badge while no label exists yet, as on the
    // first pass for an enrolled chapter, where m_badge already holds Enrolled.
    if (badge != m_badge || (badge != StandingBadge::None && !m_status)) {
        m_badge = badge;
        delete m_status;
        m_status = nullptr;
        if (badge != StandingBadge::None) {
            const bool passed = badge == StandingBadge::Passed;
            m_status = new ui::SymbolLabel(
                passed ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("person.crop.circle.badge.checkmark"),
                passed ? tr("Passed") : tr("Enrolled"), VarnelTheme::font(ui::TextStyle::Caption),
                passed ? NamedColor::VSuccess : NamedColor::VAccentText, m_facts);
            m_status->setObjectName(QStringLiteral("course-chapter-status"));
            m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *factsRow = static_cast<QHBoxLayout *>(m_facts->layout());
            // The stretch is the last item, so the label goes in just before it: with two fixed
            // facts the count is 3 and the label lands at index 2.
            factsRow->insertWidget(factsRow->count() - 1, m_status);
        }
    }
    QStringList parts {m_title};
    parts << facts();
    setAccessibleName(parts.join(QStringLiteral(". ")));
    // With neither fixed facts nor a badge the line is hidden, so it leaves no gap under the
    // title.
    m_facts->setVisible(!facts().isEmpty());
}

} // namespace screens
