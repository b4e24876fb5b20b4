#pragma once

// MessageErrorCard: what went wrong with an answer, on the soft warning fill: the learner-facing
// message beside a warning symbol; the provider's own text behind a closed "Provider's message"
// disclosure when there is one; and "Edit connection" for the errors the learner mends in the
// connection's settings (credentials, model, permissions, parameters, the response format and
// redirects). The error's kind itself is never shown. Read as one element combining its texts.
//
// Identifiers: "ai-error-card", "ai-error-message", "ai-error-detail" (the disclosure),
// "ai-edit-connection". Signals: editConnectionRequested. Thread: GUI thread.

#include "ai/foundation/AIErrorSummary.h"
#include "ui/views/RoundedSurface.h"

namespace ai::panel {

class DisclosureGroup;

class MessageErrorCard : public ui::RoundedSurface
{
    Q_OBJECT
public:
    explicit MessageErrorCard(const AIErrorSummary &error, QWidget *parent = nullptr);

    // Whether an error of this kind offers "Edit connection".
    static bool offersEditConnection(const QString &kind);

    DisclosureGroup *detail() const { return m_detail; }

Q_SIGNALS:
    void editConnectionRequested();

private:
    DisclosureGroup *m_detail = nullptr;
};

} // namespace ai::panel
