#include "SSELineDecoder.h"

namespace ai {

bool SSELineDecoder::wouldOverflow(qsizetype moreLineBytes) const
{
    return m_lineBytes.size() + moreLineBytes + m_heldBytes > m_maxHeldBytes;
}

void SSELineDecoder::dropEverything()
{
    m_overflowed = true;
    // Assigned, not cleared: clearing would keep the buffer's capacity, which is the memory to free.
    m_lineBytes = QByteArray();
    m_eventName.reset();
    m_dataLines = QStringList();
    m_heldBytes = 0;
}

std::vector<SSEEvent> SSELineDecoder::feed(QByteArrayView bytes)
{
    std::vector<SSEEvent> events;
    if (m_overflowed)
        return events;
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype runStart = 0;
    // Plain bytes are appended in runs rather than one by one; the line buffer keeps its capacity.
    for (qsizetype i = 0; i < size; ++i) {
        const char byte = data[i];
        if (byte != '\r' && byte != '\n')
            continue;
        if (i > runStart) {
            if (wouldOverflow(i - runStart)) {
                dropEverything();
                return events;
            }
            m_afterCarriageReturn = false;
            m_lineBytes.append(data + runStart, i - runStart);
        }
        runStart = i + 1;
        if (byte == '\r') {
            m_afterCarriageReturn = true;
        } else if (m_afterCarriageReturn) {
            m_afterCarriageReturn = false;
            continue;
        }
        if (auto event = feedLine())
            events.push_back(std::move(*event));
    }
    if (size > runStart) {
        if (wouldOverflow(size - runStart)) {
            dropEverything();
            return events;
        }
        m_afterCarriageReturn = false;
        m_lineBytes.append(data + runStart, size - runStart);
    }
    return events;
}

std::optional<SSEEvent> SSELineDecoder::feedLine()
{
    // fromUtf8 replaces every invalid sequence with U+FFFD.
    const QString line = QString::fromUtf8(m_lineBytes);
    const qsizetype lineSize = m_lineBytes.size();
    m_lineBytes.resize(0);

    if (line.isEmpty()) {
        std::optional<SSEEvent> event;
        if (!m_dataLines.isEmpty())
            event = SSEEvent(m_eventName, m_dataLines.join(QLatin1Char('\n')));
        m_eventName.reset();
        m_dataLines.clear();
        m_heldBytes = m_unrecognisedBytes;
        return event;
    }
    if (line.startsWith(QLatin1Char(':')))
        return std::nullopt;

    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    QStringView name = line;
    QStringView value;
    if (colon >= 0) {
        name = QStringView(line).left(colon);
        value = QStringView(line).mid(colon + 1);
        if (value.startsWith(QLatin1Char(' ')))
            value = value.mid(1);
    }
    if (name == QLatin1String("data")) {
        m_sawField = true;
        m_dataLines.append(value.toString());
        m_heldBytes += lineSize;
    } else if (name == QLatin1String("event")) {
        m_sawField = true;
        m_eventName = value.toString();
    } else if (name == QLatin1String("id") || name == QLatin1String("retry")) {
        m_sawField = true;
    } else if (m_unrecognisedLines.size() < maxUnrecognisedLines) {
        m_unrecognisedLines.append(line);
        m_unrecognisedBytes += lineSize;
        m_heldBytes += lineSize;
    }
    return std::nullopt;
}

std::optional<SSEEvent> SSELineDecoder::finishBody()
{
    if (m_overflowed)
        return std::nullopt;
    if (!m_lineBytes.isEmpty())
        (void)feedLine();
    std::optional<SSEEvent> event;
    if (!m_dataLines.isEmpty())
        event = SSEEvent(m_eventName, m_dataLines.join(QLatin1Char('\n')));
    m_eventName.reset();
    m_dataLines.clear();
    m_heldBytes = m_unrecognisedBytes;
    return event;
}

} // namespace ai
