#pragma once

// ConsentCard: the card in the Ask-AI panel's message list that asks the learner's agreement before
// anything goes to a provider: for a new destination (with the unencrypted-traffic warning for a
// server on the local network and the provider's data policy link when the preset's address is a
// web address with a host), for a change of destination within a conversation, for page images
// and for the study note. Names, hosts and counts are shown literally inside the texts' emphasis.
// The card only reports the learner's answer; the panel records consents and sends or drops the
// held question (see visibleNeed for which card shows).
// Thread: GUI thread. Signals: answered(answer); a receiver that drops the card deletes it later
// (deleteLater), never from inside the signal.

#include "ai/conversations/AIConsentNeed.h"
#include "ai/foundation/AIConnection.h"
#include "ai/foundation/AIProviderPreset.h"
#include "ui/views/RoundedSurface.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace rendering {
class MathTextView;
}

namespace ai::panel {

class ConsentCard : public ui::RoundedSurface
{
    Q_OBJECT
public:
    enum class Answer {
        RecordDestination, // "Continue" on the destination card
        RecordImages, // "Send page images"
        RecordNote, // "Send my note"
        ContinueHere, // record the change of destination in this conversation
        StartNewConversation,
        Dismiss, // "Not now" or "Cancel": nothing recorded, nothing sent
    };
    Q_ENUM(Answer)

    ConsentCard(const conversations::AIConsentNeed &need, const AIConnection &connection,
        const std::optional<AIProviderPreset> &preset, QWidget *parent = nullptr);

    const conversations::AIConsentNeed &need() const { return m_need; }

    // Which card the list shows: the held need when its connection still exists; else the active
    // connection's destination card while its consent does not cover its host; else none.
    using ConnectionLookup = std::function<std::optional<AIConnection>(const QUuid &)>;
    struct Shown
    {
        conversations::AIConsentNeed need;
        AIConnection connection;
    };
    static std::optional<Shown> visibleNeed(const std::optional<conversations::AIConsentNeed> &held,
        const ConnectionLookup &lookup, const std::optional<AIConnection> &active);
    // The preset's data policy address when it is http or https with a host.
    static std::optional<QUrl> policyLink(const std::optional<AIProviderPreset> &preset);

Q_SIGNALS:
    void answered(ai::panel::ConsentCard::Answer answer);

protected:
    void changeEvent(QEvent *event) override;

private:
    void addButtonRow(const QString &primary, Answer answer);
    QString format() const;
    QStringList values() const;
    void applyText();

    conversations::AIConsentNeed m_need;
    AIConnection m_connection;
    rendering::MathTextView *m_text;
};

} // namespace ai::panel
