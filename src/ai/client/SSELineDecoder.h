#pragma once

// SSELineDecoder: cuts the bytes of one server-sent-events body into lines (CR, LF and CR LF each
// end a line, also when the pair is split across reads), collects the fields of one event and
// hands it over when a blank line ends it. It knows nothing of providers. It also remembers
// whether any event field was seen and keeps up to 50 lines with unknown field names, which the
// reader uses to word the error of a stream that ends without the provider's end marker.
// What it holds (the line being received, the data of the event being collected and the kept
// unknown lines) is bounded: a body that goes past the bound, say one endless line, makes the
// decoder drop all of it and ignore the rest of the body; overflowed() then tells the reader.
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
    // Four times the longest answer the client accepts (2,000,000 bytes of text): an event may
    // carry the whole answer again, JSON-escaped (the closing events of the Responses protocol do).
    static constexpr qsizetype defaultMaxHeldBytes = 8'000'000;

    explicit SSELineDecoder(qsizetype maxHeldBytes = defaultMaxHeldBytes) : m_maxHeldBytes(maxHeldBytes) { }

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
    // The body went past the bound: nothing is held any more and further bytes are ignored.
    bool overflowed() const { return m_overflowed; }

private:
    bool wouldOverflow(qsizetype moreLineBytes) const;
    void dropEverything();

    qsizetype m_maxHeldBytes;
    qsizetype m_heldBytes = 0; // UTF-8 bytes in m_dataLines and m_unrecognisedLines
    qsizetype m_unrecognisedBytes = 0;
    bool m_overflowed = false;
    QByteArray m_lineBytes;
    bool m_afterCarriageReturn = false;
    std::optional<QString> m_eventName;
    QStringList m_dataLines;
    bool m_sawField = false;
    QStringList m_unrecognisedLines;
};

} // namespace ai
