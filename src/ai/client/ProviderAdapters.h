#pragma once

// providerAdapter: the fixed table that picks the adapter speaking a connection's wire protocol.
// The adapters are immutable and live for the whole program; the returned reference never dangles.
// Thread: any thread (the instances are constructed once, under the language's thread-safe static
// initialisation).

#include "AIProviderAdapter.h"
#include "ai/foundation/AIWireProtocol.h"

namespace ai {

const AIProviderAdapter &providerAdapter(AIWireProtocol protocol);

} // namespace ai
