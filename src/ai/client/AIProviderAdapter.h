#pragma once

// AIProviderAdapter: one wire protocol's side of a request: turns a provider-neutral AIRequest on a
// ResolvedConnection into the HTTP request, builds the model-list request, reads model lists and
// whole answers, and makes the stream decoder of one streamed answer.
// Thread: adapters are immutable; any thread.

#include "AIStreamDecoding.h"
#include "ResolvedConnection.h"
#include "ai/foundation/AIError.h"
#include "ai/foundation/AIRequest.h"
#include "ai/foundation/AIStreamEvent.h"
#include "ai/foundation/AIWireProtocol.h"
#include "ai/foundation/DiscoveredModel.h"
#include "core/HttpTypes.h"
#include "core/Result.h"

#include <QByteArrayView>
#include <QList>

#include <memory>
#include <optional>

namespace ai {

class AIProviderAdapter
{
public:
    virtual ~AIProviderAdapter() = default;

    virtual AIWireProtocol wireProtocol() const = 0;
    virtual core::Result<core::HttpRequest, AIError> makeRequest(
        const AIRequest &request, const ResolvedConnection &resolved) const = 0;
    // Absent when the endpoint does not list models.
    virtual std::optional<core::HttpRequest> makeModelsRequest(const ResolvedConnection &resolved) const = 0;
    virtual core::Result<QList<DiscoveredModel>, AIError> parseModels(QByteArrayView body) const = 0;
    virtual std::unique_ptr<AIStreamDecoding> makeStreamDecoder(
        const AIRequest &request, const ResolvedConnection &resolved) const = 0;
    virtual core::Result<QList<AIStreamEvent>, AIError> parseResponse(QByteArrayView body) const = 0;
};

} // namespace ai
