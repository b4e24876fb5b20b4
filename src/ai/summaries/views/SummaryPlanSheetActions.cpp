// What the sheet's buttons do: preparing a plan, reading unreadable pages on this device, and
// starting the job.

#include "PlanEstimateView.h"
#include "PlanSheetTexts.h"
#include "SummaryPlanSheet.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/grounding/TextRecognizer.h"
#include "ai/grounding/TokenEstimate.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "core/DetachedTasks.h"
#include "study/viewer/AIStudyContext.h"
#include "ui/views/AlertDialog.h"

namespace ai::summaries {

namespace {

// Pages are read at this longer side and sent to recognition within this many bytes.
constexpr double readingLongSide = 2200;
constexpr qint64 readingMaxBytes = 4'000'000;

} // namespace

void SummaryPlanSheet::preparePlan()
{
    if (m_planning || !m_in.jobs || !m_in.conversations || !m_in.study)
        return;
    m_planning = true;
    refresh();
    m_in.conversations->ensureConversation(grounding::scope(*m_in.study));
    const std::optional<conversations::AIConversation> &conversation = m_in.conversations->currentConversation();
    if (!conversation) {
        m_planning = false;
        refresh();
        return;
    }
    const quint64 ticket = ++m_planTicket;
    const quint64 generation = m_generation;
    core::startDetached(this,
        m_in.jobs->plan(m_start, m_end, m_style, m_in.connection, m_in.tier, m_in.study, conversation->id, limits()),
        [ticket, generation](SummaryPlanSheet *sheet, std::optional<SummaryPlan> plan) {
            sheet->takePlan(ticket, generation, std::move(plan));
        });
}

void SummaryPlanSheet::takePlan(quint64 ticket, quint64 generation, std::optional<SummaryPlan> plan)
{
    if (ticket != m_planTicket)
        return;
    m_planning = false;
    // Planned for a range, style or deck no longer shown: the learner prepares again.
    if (generation == m_generation) {
        if (plan && m_plan && plan->unreadablePages != m_plan->unreadablePages)
            m_skipUnreadable = false;
        m_plan = std::move(plan);
    }
    refresh();
}

void SummaryPlanSheet::recognizeUnreadablePages()
{
    if (!m_plan || m_ocrProgress || m_plan->unreadablePages.isEmpty())
        return;
    const QList<int> pages = m_plan->unreadablePages;
    setOcrProgress(plansheet::readingPage(pages.first(), 1, pages.size()));
    core::startDetached(
        this, readPages(QPointer<SummaryPlanSheet>(this), m_in.study, pages), [](SummaryPlanSheet *sheet) {
            sheet->setOcrProgress(std::nullopt);
            // The new plan counts the pages now read; the old one stays until it arrives.
            sheet->preparePlan();
        });
}

void SummaryPlanSheet::setOcrProgress(std::optional<QString> progress)
{
    if (progress == m_ocrProgress)
        return;
    m_ocrProgress = std::move(progress);
    refresh();
}

QCoro::Task<> SummaryPlanSheet::readPages(
    QPointer<SummaryPlanSheet> sheet, QPointer<study::AIStudyContext> study, QList<int> pages)
{
    const qint64 count = pages.size();
    for (qint64 k = 0; k < count; ++k) {
        const int page = pages[k];
        if (sheet)
            sheet->setOcrProgress(plansheet::readingPage(page, k + 1, count));
        if (!study || !study->document())
            continue;
        // The text is kept by the deck's extractor: without one there is nowhere to keep it.
        const std::shared_ptr<grounding::SourceExtractor> extractor = grounding::extractorOf(*study);
        if (!extractor || page < 1 || page > extractor->pageCount())
            continue;
        const std::optional<grounding::SourceExtractor::PageImage> image
            = co_await grounding::SourceExtractor::pageJPEG(
                extractor->document(), extractor->structure(), page, readingMaxBytes, readingLongSide);
        if (!image)
            continue;
        const std::optional<QString> text = co_await grounding::TextRecognizer::recognizeText(image->jpeg);
        if (!text || text->trimmed().isEmpty())
            continue;
        // Kept only for the deck it was read from: the viewer may have opened another meanwhile.
        if (study && grounding::extractorOf(*study) == extractor)
            extractor->storeRecognizedText(*text, page);
    }
}

void SummaryPlanSheet::startPressed()
{
    if (!m_plan || m_plan->refused || (m_in.jobs && m_in.jobs->isRunning()))
        return;
    // Recorded before the large-job question: it stays when the learner then leaves it.
    if (!consentCovers() && m_in.connections)
        m_in.connections->recordDestinationConsent(m_in.connection.id);
    if (!m_plan->needsSecondConfirmation) {
        startJob();
        return;
    }
    const SummaryJob &job = m_plan->job;
    m_largeJob = ui::AlertDialog::confirmation(this, QStringLiteral("ai-deck-large-job"), plansheet::largeJobTitle(),
        plansheet::largeJobMessage(PlanEstimateView::requestsShown(job),
            grounding::formatTokenEstimate(job.estimatedInputTokens), m_in.connection.name),
        plansheet::startAnyway(), ui::AlertDialog::Confirm::Plain);
    connect(m_largeJob, &ui::AlertDialog::confirmed, this, &SummaryPlanSheet::startJob);
    connect(m_largeJob, &QObject::destroyed, this, &SummaryPlanSheet::stateChanged);
    m_largeJob->open();
    Q_EMIT stateChanged();
}

void SummaryPlanSheet::startJob()
{
    // A job the runner took up meanwhile keeps running: the sheet never starts a second one.
    if (!m_plan || m_plan->refused || !m_in.jobs || m_in.jobs->isRunning())
        return;
    m_in.jobs->start(
        m_plan->job, m_in.study, m_in.conversations, m_skipUnreadable ? m_plan->unreadablePages : QList<int>());
    accept();
}

} // namespace ai::summaries
