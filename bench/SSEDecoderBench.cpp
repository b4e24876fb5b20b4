// Server-sent-events decoding of a 10 MB recorded stream (the documented Chat Completions stream
// repeated): events per second of our line decoder beside eventsource-parser (tools/sse-peer,
// run by node on the same file, read in the same 4 KiB pieces), and the time per event from the
// read to the emitted text delta (line decoder plus Chat Completions decoder).

#include "ai/client/ChatStreamDecoder.h"
#include "ai/client/SSELineDecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Pieces this size cut lines and events at arbitrary places, so the decoder has to carry an
// unfinished line from one feed to the next. The peer gets the same number as an argument.
constexpr qsizetype readSize = 4096;

QByteArray recordedStream()
{
    QFile fixture(QStringLiteral(VARNEL_SOURCE_DIR "/tests/ai/client/fixtures/chat-completions-stream.txt"));
    if (!fixture.open(QIODevice::ReadOnly))
        return {};
    QByteArray one = fixture.readAll();
    // The end marker comes off each copy, so it stands once, after the last repeat, and not in the
    // middle of the stream.
    one.replace("data: [DONE]\n\n", "");
    QByteArray all;
    // Whole copies are added until the size reaches 10,000,000 bytes, so the result overshoots by
    // less than one copy: a 3,000-byte copy is added 3,334 times, giving 10,002,000 bytes.
    while (all.size() < 10 * 1000 * 1000)
        all += one;
    return all + "data: [DONE]\n\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray stream = recordedStream();
    if (stream.isEmpty()) {
        std::printf("fixture missing\n");
        return 1;
    }

    // Counted in the first pass only, and the divisor for both of our figures.
    qint64 events = 0;
    QElapsedTimer timer;
    timer.start();
    {
        ai::SSELineDecoder decoder;
        // The last piece is usually shorter, and sliced must stay inside the array: at 10,002,000
        // bytes the final offset is 9,998,336, which leaves 3,664.
        for (qsizetype at = 0; at < stream.size(); at += readSize)
            events += qint64(
                decoder.feed(QByteArrayView(stream).sliced(at, std::min(readSize, stream.size() - at))).size());
    }
    const double lineSeconds = timer.nsecsElapsed() / 1e9;

    qint64 deltas = 0;
    timer.restart();
    {
        // A new line decoder starts without state from the first pass. The lines are decoded again
        // here, so this time covers both stages.
        ai::SSELineDecoder decoder;
        ai::ChatStreamDecoder chat(ai::AIChatDialect(), QStringLiteral("bench"), QStringLiteral("m"));
        for (qsizetype at = 0; at < stream.size(); at += readSize) {
            for (const ai::SSEEvent &event :
                decoder.feed(QByteArrayView(stream).sliced(at, std::min(readSize, stream.size() - at)))) {
                auto decoded = chat.decode(event.name(), event.data());
                // An event that fails to decode adds nothing and the pass goes on.
                if (decoded.ok())
                    deltas += decoded->size();
            }
        }
    }
    const double fullSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("stream: %.1f MB, %lld events, read in %lld-byte pieces\n", stream.size() / 1e6,
        static_cast<long long>(events), static_cast<long long>(readSize));
    std::printf("ours  line decoder:            %10.0f events/s (%.3f s)\n", events / lineSeconds, lineSeconds);
    // Divided by the events read, not by those emitted: 0.5 s over 50,000 events is 10 us.
    std::printf("ours  read -> text delta:      %10.2f us/event (%lld stream events out)\n", fullSeconds * 1e6 / events,
        static_cast<long long>(deltas));

    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString script = QStringLiteral(VARNEL_SOURCE_DIR "/tools/sse-peer/parse.mjs");
    // The peer is optional: without it our figures stand and the exit code is 0, while a peer that
    // starts and fails gives 1.
    if (node.isEmpty()
        || !QFile::exists(
            QStringLiteral(VARNEL_SOURCE_DIR "/tools/sse-peer/node_modules/eventsource-parser/package.json"))) {
        std::printf("peer  eventsource-parser:      not available (node or tools/sse-peer/node_modules missing)\n");
        return 0;
    }
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("stream.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(stream) != stream.size())
        return 1;
    // Closing writes out what QFile still buffers, before node opens the file by name.
    file.close();
    QProcess peer;
    peer.start(node, {script, QStringLiteral("--bench"), file.fileName(), QString::number(readSize)});
    if (!peer.waitForFinished(300000) || peer.exitCode() != 0) {
        std::printf("peer  eventsource-parser:      failed to run\n");
        return 1;
    }
    const QJsonObject figures = QJsonDocument::fromJson(peer.readAllStandardOutput()).object();
    const double peerSeconds = figures.value(QLatin1String("seconds")).toDouble();
    const qint64 peerEvents = figures.value(QLatin1String("events")).toInteger();
    std::printf("peer  eventsource-parser:      %10.0f events/s (%.3f s, %lld events)\n", peerEvents / peerSeconds,
        peerSeconds, static_cast<long long>(peerEvents));
    // Above 1 our decoder is the faster: 400,000 against 200,000 events/s prints 2.00x.
    std::printf("ratio ours / peer:             %10.2fx\n", (events / lineSeconds) / (peerEvents / peerSeconds));
    return 0;
}
