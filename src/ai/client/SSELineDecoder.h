#pragma once

// SSELineDecoder: cuts the bytes of one server-sent-events body into lines (CR, LF and CR LF each
// end a line, also when the pair is split across reads), collects the fields of one event and
// hands it over when a blank line ends it. It knows nothing of providers. It also remembers
// whether any event field was seen and keeps up to 50 lines with unknown field names, which the
// reader uses to word the error of a stream that ends without the provider's end marker.
// Thread: owned by the one reader of one response; never shared. Nothing to cancel.

#include "SSEEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ai {

class SSELineDecoder
{
public:
    static constexpr qsizetype maxUnrecognisedLines = 50;

    // Applies the byte rule to each byte in order and returns the events finished on the way.
    std::vector<SSEEvent> feed(QByteArrayView bytes);
    // Handles the line held in lineBytes(); an event only for an empty line after collected data.
    std::optional<SSEEvent> feedLine();
    // End of the body: a last line without a line end is fed once (its result ignored), then an
    // event that no blank line closed is handed over and the pending fields are cleared.
    std::optional<SSEEvent> finishBody();

    const QByteArray &lineBytes() const { return m_lineBytes; }
    bool afterCarriageReturn() const { return m_afterCarriageReturn; }
    const std::optional<QString> &eventName() const { return m_eventName; }
    const QStringList &dataLines() const { return m_dataLines; }
    bool sawField() const { return m_sawField; }
    const QStringList &unrecognisedLines() const { return m_unrecognisedLines; }

private:
    QByteArray m_lineBytes;
    bool m_afterCarriageReturn = false;
    std::optional<QString> m_eventName;
    QStringList m_dataLines;
    bool m_sawField = false;
    QStringList m_unrecognisedLines;
};

} // namespace ai
