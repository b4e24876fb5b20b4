/*
 * Builds a card that keeps no job state of its own: refresh() reads the job, the phase and the
 * running flag from the borrowed summaries object, once at the end of construction and again on
 * each changed(). controlFor() reduces that state to a single control, and both shows() and
 * refresh() use it, so the answer given to the list and the button on the card follow the same
 * rule. A click only passes a request on to the summaries; the widgets change when changed() comes
 * back.
 */
#include "ai/panel/DeckSummaryCard.h"

#include "ai/panel/DeckSummaries.h"
#include "ai/panel/PanelTexts.h"
#include "ai/panel/SymbolNote.h"
#include "study/viewer/AIStudyContext.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/PushButton.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>

namespace ai::panel {

using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

namespace {

// None also means that the card has nothing to offer and hides.
enum class Control { None, Cancel, Retry, Resume };

// The first that holds: running, partial with pages left, paused.
Control controlFor(const DeckSummaries &summaries)
{
    // Tested before the job is read, so a run offers Cancel whatever state the job reports, and
    // even when there is no job.
    if (summaries.isRunning())
        return Control::Cancel;
    const std::optional<DeckSummaryJob> job = summaries.job();
    if (!job)
        return Control::None;
    // A partial job without unfinished pages falls through to None, since a retry would have
    // nothing to do.
    if (job->state == DeckSummaryJob::State::partial && job->hasUnfinishedPages)
        return Control::Retry;
    if (job->state == DeckSummaryJob::State::paused)
        return Control::Resume;
    return Control::None;
}

} // namespace

DeckSummaryCard::DeckSummaryCard(DeckSummaries &summaries, study::AIStudyContext *study, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VSurface, 12, parent), m_summaries(summaries), m_study(study),
      m_title(new SymbolNote(QStringLiteral("rectangle.stack"), panelTexts::deckSummary(),
          VarnelTheme::font(15, QFont::DemiBold), NamedColor::VInk, this)),
      m_progress(new ui::LinearProgressBar(0, 1, NamedColor::VAccent, this)),
      m_coverage(ui::makeText(QString(), VarnelTheme::font(TextStyle::Caption), NamedColor::VInkSecondary, this)),
      m_cost(ui::makeText(
          panelTexts::cancelMayBeCharged(), VarnelTheme::font(TextStyle::Caption2), NamedColor::VInkTertiaryText, this))
{
    setObjectName(QStringLiteral("ai-deck-card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    m_title->setObjectName(QStringLiteral("ai-deck-card-title"));
    column->addWidget(m_title);
    m_progress->setObjectName(QStringLiteral("ai-deck-progress"));
    column->addWidget(m_progress);
    m_coverage->setObjectName(QStringLiteral("ai-deck-coverage"));
    column->addWidget(m_coverage);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // All three buttons are created once and share the row. A hidden widget takes no room in a Qt
    // layout, so the one shown stands at the left edge, held there by the stretch at the end.
    m_cancel = addButton(panelTexts::cancel(), QStringLiteral("ai-deck-cancel-run"), QString());
    m_retry = addButton(
        panelTexts::retryFailedPages(), QStringLiteral("ai-deck-retry"), panelTexts::retryFailedPagesHint());
    m_resume = addButton(panelTexts::resume(), QStringLiteral("ai-deck-resume"), panelTexts::resumeHint());
    for (QPushButton *button : {m_cancel, m_retry, m_resume})
        row->addWidget(button, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);
    m_cost->setObjectName(QStringLiteral("ai-deck-cost"));
    column->addWidget(m_cost);

    connect(m_cancel, &QPushButton::clicked, this, [this] { m_summaries.pause(); });
    // The QPointer clears itself when the study context is destroyed, so the test in the click
    // handler is what keeps a late click from using a dead object.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_study)
            m_summaries.retryFailedPages(m_study);
    });
    connect(m_resume, &QPushButton::clicked, this, [this] {
        if (m_study)
            m_summaries.resume(m_study);
    });
    connect(&m_summaries, &DeckSummaries::changed, this, &DeckSummaryCard::refresh);
    // Must come last: it touches the widgets and buttons created above, and no changed() announces
    // the state that already exists.
    refresh();
}

bool DeckSummaryCard::shows(const DeckSummaries &summaries)
{
    return controlFor(summaries) != Control::None;
}

// Creates a button owned by the card but leaves placing it to the caller. Auto-default is off so
// that Enter in a surrounding dialog does not press it.
QPushButton *DeckSummaryCard::addButton(const QString &text, const QString &name, const QString &hint)
{
    auto *button = new ui::PushButton(text, this);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setAccessibleDescription(hint);
    button->setAutoDefault(false);
    button->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    // The house style sets its own label font when it polishes the button: the card's row is smaller.
    button->ensurePolished();
    button->setFont(VarnelTheme::font(14, QFont::DemiBold));
    return button;
}

void DeckSummaryCard::refresh()
{
    const std::optional<DeckSummaryJob> job = m_summaries.job();
    const QString phase = m_summaries.phase();
    m_title->setText(phase.isEmpty() ? panelTexts::deckSummary() : phase);
    // A job without batches shows an empty bar, not a division by zero.
    const qint64 batches = job ? job->batchCount : 0;
    // With 3 of 8 batches finished the bar gets (3, 8); with no job it gets (0, 1).
    m_progress->setProgress(job ? job->finishedBatchCount : 0, batches > 0 ? batches : 1);
    m_coverage->setText(job ? job->coverageText : QString());
    m_coverage->setVisible(job.has_value());

    const Control control = controlFor(m_summaries);
    m_cancel->setVisible(control == Control::Cancel);
    m_retry->setVisible(control == Control::Retry);
    m_resume->setVisible(control == Control::Resume);
    // The same flag that selects Cancel, so the reminder and that button appear together.
    m_cost->setVisible(m_summaries.isRunning());
    // Without a parent, showing would open a window of its own.
    if (control == Control::None)
        hide();
    else if (parentWidget())
        show();
}

} // namespace ai::panel
