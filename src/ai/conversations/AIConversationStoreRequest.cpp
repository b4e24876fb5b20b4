#include "AIConversationStore.h"
#include "ai/foundation/AIContentPart.h"

#include <algorithm>

namespace ai::conversations {

QString AIConversationStore::userTurnText(const AITask &task, const grounding::SourcePack &pack,
    const QList<grounding::SourceAttachment> &attachments, const QString &question)
{
    const QString subject = pack.chunks.isEmpty() ? tr("the question") : pack.scopeDescription;
    QString text = task.userPrompt(subject);

    const auto selection = std::find_if(attachments.begin(), attachments.end(),
        [](const grounding::SourceAttachment &a) { return a.kind() == grounding::SourceAttachment::Kind::Selection; });
    if (selection != attachments.end()) {
        // Triple quotes fence the passage so quotation marks inside it do not end it.
        text += QStringLiteral("\n\nSelected text (page %1):\n\"\"\"\n").arg(selection->page());
        text += selection->text();
        text += QStringLiteral("\n\"\"\"");
    }

    const QString trimmed = question.trimmed();
    if (!trimmed.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += trimmed;
    }
    return text;
}

AITurn AIConversationStore::userTurn(QList<AIContentPart> builderParts, QString text)
{
    AITurn turn;
    turn.role = AIRole::user;
    turn.parts = std::move(builderParts);
    turn.parts.append(AIContentPart::text(std::move(text)));
    return turn;
}

} // namespace ai::conversations
