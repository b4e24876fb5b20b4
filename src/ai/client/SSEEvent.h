#pragma once

// SSEEvent: one server-sent event handed over by SSELineDecoder: the optional event name and the
// data lines joined with line feeds. The data is parsed as JSON at most once, on first ask, so a
// stream decoder that looks at the JSON in several places never parses it twice.
// Thread: value type; not shared between threads while json() may still fill its cache.

#include <QJsonDocument>
#include <QString>

#include <optional>

namespace ai {

class SSEEvent
{
public:
    SSEEvent() = default;
    SSEEvent(std::optional<QString> name, QString data) : m_name(std::move(name)), m_data(std::move(data)) { }

    const std::optional<QString> &name() const { return m_name; }
    const QString &data() const { return m_data; }

    // The data parsed as JSON (a null document when it is not JSON). Parsed once per event.
    const QJsonDocument &json() const;
    bool isJson() const { return !json().isNull(); }

    bool operator==(const SSEEvent &other) const { return m_name == other.m_name && m_data == other.m_data; }

private:
    std::optional<QString> m_name;
    QString m_data;
    mutable std::optional<QJsonDocument> m_json;
};

} // namespace ai
