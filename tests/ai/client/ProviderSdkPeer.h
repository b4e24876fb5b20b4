#pragma once

// The providers' official SDKs in tools/provider-sdk-peer, run through Node.js: why the peer
// cannot run here (empty when it can), one run of a peer script with a JSON input on its standard
// input and a JSON object on its standard output, and the assembly of a recorded stream.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <string>
#include <variant>

namespace aitest {

inline std::string providerSdkPeerMissing()
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return "node is not installed";
    for (const char *package : {"openai", "@anthropic-ai/sdk", "@google/genai", "google-genai-interactions"}) {
        if (!QFile::exists(QStringLiteral(VARNEL_SOURCE_DIR "/tools/provider-sdk-peer/node_modules/")
                + QString::fromLatin1(package) + QStringLiteral("/package.json")))
            return std::string(package) + " is missing: run npm ci in tools/provider-sdk-peer";
    }
    return {};
}

// The script's printed object, or why it failed.
inline std::variant<QJsonObject, std::string> runProviderSdkPeer(const char *script, const QJsonObject &input)
{
    QProcess node;
    node.start(QStandardPaths::findExecutable(QStringLiteral("node")),
        {QStringLiteral(VARNEL_SOURCE_DIR "/tools/provider-sdk-peer/") + QString::fromLatin1(script)});
    if (!node.waitForStarted(10000))
        return std::string("node did not start");
    node.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    node.closeWriteChannel();
    if (!node.waitForFinished(120000) || node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0)
        return std::string("the SDK peer failed: ") + node.readAllStandardError().toStdString();
    QJsonParseError error;
    const QJsonDocument output = QJsonDocument::fromJson(node.readAllStandardOutput(), &error);
    if (!output.isObject())
        return std::string("the SDK peer printed no object: ") + error.errorString().toStdString();
    return output.object();
}

// What the SDK of `protocol` assembles from `reads` (a stream's bytes as the server sent them, piece
// by piece): the printed object with "text" and "reasoning", or why the peer failed.
inline std::variant<QJsonObject, std::string> assembleWithProviderSdk(const char *protocol, const QJsonArray &reads)
{
    return runProviderSdkPeer("assemble.mjs",
        QJsonObject {{QStringLiteral("protocol"), QString::fromLatin1(protocol)}, {QStringLiteral("reads"), reads},
            {QStringLiteral("delayMs"), 1}});
}

} // namespace aitest
