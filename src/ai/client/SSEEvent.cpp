/*
 * Parses the event's data as JSON on first use and keeps the result.
 */
#include "SSEEvent.h"

namespace ai {

const QJsonDocument &SSEEvent::json() const
{
    if (!m_json)
        m_json = QJsonDocument::fromJson(m_data.toUtf8());
    return *m_json;
}

} // namespace ai
