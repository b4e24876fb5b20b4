#pragma once

// AISubmission: one question as the Ask-AI panel hands it to the conversation store: what the
// learner typed, the task, the attachments in the order of the source tray, the connection and
// the tier of its models, the reply language, whether pages go as a PDF where the model takes one,
// and the text the question bubble shows instead of the typed question.
// Thread: any. Plain value.

#include "AITask.h"
#include "ai/foundation/AIConnection.h"
#include "ai/grounding/SourceAttachment.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace ai::conversations {

struct AISubmission
{
    // May be empty when a quick action's task carries the whole instruction.
    QString question;
    AITask task = AITask::chat();
    QList<grounding::SourceAttachment> attachments;
    QUuid connectionID;
    AIModelTier tier = AIModelTier::everyday;
    std::optional<QString> replyLanguage;
    bool sendPagesAsPDF = false;
    std::optional<QString> displayText;
};

} // namespace ai::conversations
