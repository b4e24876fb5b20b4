// The line decoder against eventsource-parser (tools/sse-peer) on the same byte streams, read in
// the same pieces. Two differences are deliberate and normalised before comparing:
//  - an event still open when the body ends is handed over by our decoder (the reader needs it to
//    tell a truncated stream); eventsource-parser drops it, as browsers do;
//  - an "event" field with an empty value gives the empty name here; eventsource-parser reports
//    no name.

#include "ai/client/SSELineDecoder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

using ai::SSEEvent;
using ai::SSELineDecoder;

namespace {

struct PeerEvent
{
    std::optional<QString> name;
    QString data;
    bool operator==(const PeerEvent &) const = default;
};

std::string peerUnavailable()
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return "node is not installed";
    if (!QFile::exists(
            QStringLiteral(VARNEL_SOURCE_DIR "/tools/sse-peer/node_modules/eventsource-parser/package.json")))
        return "eventsource-parser is missing: run npm ci in tools/sse-peer";
    return {};
}

std::optional<std::vector<PeerEvent>> peerEvents(const std::vector<QByteArray> &reads)
{
    QJsonArray encoded;
    for (const QByteArray &read : reads)
        encoded.append(QString::fromLatin1(read.toBase64()));
    QProcess node;
    node.start(QStandardPaths::findExecutable(QStringLiteral("node")),
        {QStringLiteral(VARNEL_SOURCE_DIR "/tools/sse-peer/parse.mjs")});
    if (!node.waitForStarted(10000))
        return std::nullopt;
    node.write(QJsonDocument(QJsonObject {{QStringLiteral("reads"), encoded}}).toJson(QJsonDocument::Compact));
    node.closeWriteChannel();
    if (!node.waitForFinished(30000) || node.exitCode() != 0)
        return std::nullopt;
    std::vector<PeerEvent> events;
    for (const QJsonValue &value : QJsonDocument::fromJson(node.readAllStandardOutput()).array()) {
        const QJsonObject object = value.toObject();
        std::optional<QString> name;
        if (object.value(QLatin1String("event")).isString())
            name = object.value(QLatin1String("event")).toString();
        events.push_back({name, object.value(QLatin1String("data")).toString()});
    }
    return events;
}

std::vector<PeerEvent> ourEvents(const std::vector<QByteArray> &reads, bool *dispatchedAtEnd, bool *emptyName)
{
    SSELineDecoder decoder;
    std::vector<PeerEvent> events;
    const auto add = [&](const SSEEvent &event) {
        std::optional<QString> name = event.name();
        if (name && name->isEmpty()) {
            *emptyName = true;
            name.reset();
        }
        events.push_back({name, event.data()});
    };
    for (const QByteArray &read : reads) {
        for (const SSEEvent &event : decoder.feed(read))
            add(event);
    }
    *dispatchedAtEnd = decoder.finishBody().has_value();
    return events;
}

std::vector<QByteArray> cutRandomly(const QByteArray &bytes, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<QByteArray> reads;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype size = 1 + random.bounded(23);
        reads.push_back(bytes.mid(at, size));
        at += size;
    }
    return reads;
}

} // namespace

TEST(SSELineDecoderPeer, MatchesEventsourceParserOnTheSameByteStreams)
{
    const std::string missing = peerUnavailable();
    if (!missing.empty()) {
        if (qgetenv("CI") == "true")
            FAIL() << "the eventsource-parser peer is required under CI: " << missing;
        GTEST_SKIP() << missing;
    }
    std::vector<QByteArray> streams = {
        "data: a\ndata: b\n\n",
        "data:x\r\n\r\ndata:  y\r\rdata: z\n\n",
        "event: delta\ndata: 1\n\ndata: 2\n\n",
        "event:\ndata: 1\n\n",
        "data: a\n: comment\ndata: b\n\nid: 3\nretry: 10\ndata\n\n",
        "odd: field\nData: no\ndata: yes\n\n",
        "data: caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\n\n",
        "event: done\ndata: [DONE]",
        "data: open event\n",
    };
    for (const char *fixture : {"/chat-completions-stream.txt", "/anthropic-messages-stream.txt"}) {
        QFile file(QStringLiteral(VARNEL_AI_FIXTURES) + QLatin1String(fixture));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        streams.push_back(file.readAll());
    }
    int endDifferences = 0;
    int nameDifferences = 0;
    for (const QByteArray &stream : streams) {
        for (quint32 seed : {1u, 2u}) {
            const auto reads = cutRandomly(stream, seed);
            bool dispatchedAtEnd = false;
            bool emptyName = false;
            const auto ours = ourEvents(reads, &dispatchedAtEnd, &emptyName);
            const auto peer = peerEvents(reads);
            ASSERT_TRUE(peer) << "eventsource-parser did not run";
            EXPECT_EQ(ours, *peer) << stream.left(60).toStdString();
            endDifferences += dispatchedAtEnd;
            nameDifferences += emptyName;
        }
    }
    // The two deliberate differences did occur in these streams (twice each: two cuts).
    EXPECT_EQ(endDifferences, 4);
    EXPECT_EQ(nameDifferences, 2);
}
