// The AI file readers on any bytes: connections.json, the presets file and the stored wire-model
// records must return (no crash, no hang), and what reads must survive its own writer. The base-URL
// policy must accept or refuse any text, and what it accepts must pass it again unchanged.

#include "FuzzInput.h"
#include "RoundTrip.h"
#include "ai/foundation/AIConnectionsManifest.h"
#include "ai/foundation/AIErrorSummary.h"
#include "ai/foundation/AIFinishReason.h"
#include "ai/foundation/AIProviderCatalogue.h"
#include "ai/foundation/AIUsage.h"
#include "ai/foundation/EndpointPolicy.h"
#include "ai/foundation/NativeCitation.h"

#include <QCoreApplication>

#include <cstdlib>

using namespace ai;

namespace {

template <class Record> core::json::Read<Record> objectRecordFromBytes(const QByteArray &bytes)
{
    auto object = core::json::parseObject(bytes);
    if (!object)
        return object.failure();
    return Record::fromJson(*object);
}

template <class Record> void readAndRoundTrip(const QJsonObject &object, const char *what)
{
    if (auto record = Record::fromJson(object))
        fuzz::checkRoundTrip(*record, what, &objectRecordFromBytes<Record>);
}

void checkPolicy(const QString &text)
{
    for (bool allowHttp : {false, true}) {
        auto validated = EndpointPolicy::validate(text, allowHttp);
        if (!validated)
            continue;
        const QString again = validated->url.toString(QUrl::FullyEncoded);
        auto second = EndpointPolicy::validate(again, allowHttp);
        // One pass cuts one endpoint suffix, so an address that had one cut may lose another on
        // the next pass; every other address must pass again unchanged.
        const bool mayChange = validated->normalisationNotice.has_value();
        if (!second || (!mayChange && second->url != validated->url) || second->kind != validated->kind) {
            std::fprintf(stderr, "policy not stable: %s -> %s\n", qPrintable(text), qPrintable(again));
            std::abort();
        }
    }
    (void)EndpointPolicy::placeholderMessage(text);
    (void)EndpointPolicy::classifyHost(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)AIProviderCatalogue::fromBytes(bytes);
    if (auto object = core::json::parseObject(bytes)) {
        if (auto manifest = AIConnectionsManifest::fromJson(*object)) {
            for (const AIConnection &connection : manifest->connections) {
                fuzz::checkRoundTrip(connection, "AIConnection", &objectRecordFromBytes<AIConnection>);
                (void)connection.model(AIModelTier::complex);
                (void)connection.hasDistinctComplexModel();
            }
        }
        readAndRoundTrip<AIFinishReason>(*object, "AIFinishReason");
        readAndRoundTrip<AIUsage>(*object, "AIUsage");
        readAndRoundTrip<NativeCitation>(*object, "NativeCitation");
        readAndRoundTrip<AIErrorSummary>(*object, "AIErrorSummary");
    }
    checkPolicy(fuzzText(data, size));
    return 0;
}
