#pragma once

// AIConsentNeed: the agreement the learner has to give before a question may go to a connection.
// Every case names the connection it is about; a change of destination also says how much of the
// open conversation would go along (messages other than notices, chunks of every stored pack).
// Thread: any. Plain value.

#include <QString>
#include <QUuid>

namespace ai::conversations {

class AIConsentNeed
{
public:
    enum class Case { destination, destinationChange, images, note };

    static AIConsentNeed destination(const QUuid &connectionID) { return {Case::destination, connectionID, 0, 0}; }
    static AIConsentNeed destinationChange(const QUuid &connectionID, qint64 messageCount, qint64 sourceCount)
    {
        return {Case::destinationChange, connectionID, messageCount, sourceCount};
    }
    static AIConsentNeed images(const QUuid &connectionID) { return {Case::images, connectionID, 0, 0}; }
    static AIConsentNeed note(const QUuid &connectionID) { return {Case::note, connectionID, 0, 0}; }

    Case kind() const { return m_case; }
    const QUuid &connectionID() const { return m_connectionID; }
    // Only a change of destination counts; 0 for the other cases.
    qint64 messageCount() const { return m_messageCount; }
    qint64 sourceCount() const { return m_sourceCount; }

    // For test output and diagnostics, e.g. "destinationChange(<uuid>, 3 messages, 2 sources)".
    QString debugText() const;

    bool operator==(const AIConsentNeed &) const = default;

private:
    AIConsentNeed(Case kind, const QUuid &connectionID, qint64 messageCount, qint64 sourceCount)
        : m_case(kind), m_connectionID(connectionID), m_messageCount(messageCount), m_sourceCount(sourceCount)
    { }

    Case m_case = Case::destination;
    QUuid m_connectionID;
    qint64 m_messageCount = 0;
    qint64 m_sourceCount = 0;
};

} // namespace ai::conversations
