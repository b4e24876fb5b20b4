#pragma once

// PlanEstimateView: what a prepared deck summary plan means, in up to five lines: pages and
// requests, the token estimates on the job's model, the cost where the connection prices both
// directions of that model, the refusal (in the warning colour) and where the pages go. The
// request count is the one that decides refusal and the large-job question, so the figure shown
// is the figure the limit was checked against. Read by assistive technologies as one text.
//
// Identifiers: "ai-deck-estimate", its lines "ai-deck-estimate-pages", "-tokens", "-cost",
// "-refusal" and "-sent-to". Thread: GUI thread.

#include "ai/summaries/SummaryPlan.h"

#include <QWidget>

#include <optional>

namespace ai {
struct AIConnection;
}

namespace ui {
class ClampedText;
}

namespace ai::summaries {

class PlanEstimateView : public QWidget
{
    Q_OBJECT
public:
    explicit PlanEstimateView(QWidget *parent = nullptr);

    void setPlan(const SummaryPlan &plan, const AIConnection &connection);

    // The cost of the job's estimates on the connection's prices for its model; none unless both
    // prices are set.
    static std::optional<double> cost(const SummaryJob &job, const AIConnection &connection);
    // The requests shown for a plan: its batches, one reduce per started group of 8 when there are
    // more than 8, and the final request.
    static qint64 requestsShown(const SummaryJob &job);

private:
    ui::ClampedText *m_pages;
    ui::ClampedText *m_tokens;
    ui::ClampedText *m_cost;
    ui::ClampedText *m_refusal;
    ui::ClampedText *m_sentTo;
};

} // namespace ai::summaries
