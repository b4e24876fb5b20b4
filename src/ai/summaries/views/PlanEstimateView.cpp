/*
 * Lays out the estimate of a prepared summary plan as a column of text lines and fills them from
 * the plan and its connection. The constructor creates the lines empty; setPlan sets their texts,
 * hides the cost and refusal lines when they have nothing to say, and then builds the accessible
 * name from what is left. It can be called again for a new plan, since it sets each line's text
 * anew.
 */
#include "PlanEstimateView.h"

#include "PlanSheetTexts.h"
#include "ai/foundation/AIConnection.h"
#include "ai/grounding/TokenEstimate.h"
#include "ai/summaries/SummaryPlanning.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"

#include <QBoxLayout>

namespace ai::summaries {

using ui::NamedColor;
using ui::VarnelTheme;

namespace {

ui::ClampedText *planEstimateLine(const QFont &font, NamedColor color, const QString &name, QWidget *parent)
{
    ui::ClampedText *line = ui::makeText(QString(), font, color, parent);
    line->setObjectName(QStringLiteral("ai-deck-estimate-") + name);
    return line;
}

} // namespace

PlanEstimateView::PlanEstimateView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ai-deck-estimate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QFont footnote = VarnelTheme::font(ui::TextStyle::Footnote, ui::FontDesign::Rounded);
    m_pages = planEstimateLine(VarnelTheme::font(17, QFont::DemiBold, ui::FontDesign::Rounded), NamedColor::VInk,
        QStringLiteral("pages"), this);
    m_tokens = planEstimateLine(footnote, NamedColor::VInkSecondary, QStringLiteral("tokens"), this);
    m_cost = planEstimateLine(footnote, NamedColor::VInk, QStringLiteral("cost"), this);
    m_refusal = planEstimateLine(footnote, NamedColor::VWarningText, QStringLiteral("refusal"), this);
    // Small print that must still read: the tertiary ink lifted for text.
    m_sentTo = planEstimateLine(VarnelTheme::font(ui::TextStyle::Caption, ui::FontDesign::Rounded),
        NamedColor::VInkTertiaryText, QStringLiteral("sent-to"), this);
    for (QWidget *line : {m_pages, m_tokens, m_cost, m_refusal, m_sentTo})
        layout->addWidget(line);
}

qint64 PlanEstimateView::requestsShown(const SummaryJob &job)
{
    // The figure comes from the planning code rather than being worked out here, so the view has
    // no counting rule of its own to keep in step.
    return planning::requestCount(job.batches.size());
}

std::optional<double> PlanEstimateView::cost(const SummaryJob &job, const AIConnection &connection)
{
    const auto price = connection.pricing.constFind(job.model);
    // The end check must come first, since the prices are read through the iterator. One missing
    // price gives no cost at all, rather than a partial sum that would look like the whole.
    if (price == connection.pricing.cend() || !price->inputPerMillion || !price->outputPerMillion)
        return std::nullopt;
    // Prices are per million tokens: 200,000 in at 3 and 10,000 out at 15 give 0.60 + 0.15 = 0.75.
    return double(job.estimatedInputTokens) / 1'000'000.0 * *price->inputPerMillion
        + double(job.estimatedOutputTokens) / 1'000'000.0 * *price->outputPerMillion;
}

void PlanEstimateView::setPlan(const SummaryPlan &plan, const AIConnection &connection)
{
    const SummaryJob &job = plan.job;
    m_pages->setText(plansheet::pagesAndRequests(job.pages.size(), requestsShown(job)));
    m_tokens->setText(plansheet::tokenLine(grounding::formatTokenEstimate(job.estimatedInputTokens),
        grounding::formatTokenEstimate(job.estimatedOutputTokens), job.model));
    const std::optional<double> dollars = cost(job, connection);
    // Clearing the text as well as hiding the line leaves no figure from an earlier plan behind.
    m_cost->setText(dollars ? plansheet::costLine(*dollars) : QString());
    m_cost->setVisible(dollars.has_value());
    m_refusal->setText(plan.refused.value_or(QString()));
    m_refusal->setVisible(plan.refused.has_value());
    m_sentTo->setText(plansheet::sentTo(connection.name, connection.host()));

    QStringList spoken;
    for (const ui::ClampedText *line : {m_pages, m_tokens, m_cost, m_refusal, m_sentTo}) {
        // isHidden reports the lines hidden above. isVisible would be false for all of them until
        // the window is shown, and a plan set before that would leave the spoken text empty.
        if (!line->isHidden())
            spoken << line->text();
    }
    // Built last, from the final texts, in the order the lines stand on screen.
    setAccessibleName(spoken.join(u' '));
}

} // namespace ai::summaries
