#pragma once

// The rules the Ask-AI composer is drawn by: whether a question may be sent now, whether the
// offline banner shows, and the model names shown for a connection's two tiers. The panel uses the
// same send rule for the quick actions and the sheets.
// Thread: any. Pure functions.

#include "ai/foundation/AIConnection.h"

#include <QString>

#include <optional>

namespace ai::panel {

struct SendConditions
{
    // The active connection: the selected one, else the store's default.
    std::optional<AIConnection> connection;
    bool busy = false; // an answer is in flight
    bool summaryRunning = false; // a deck summary is being worked on
    bool online = true;
};

// In order: no connection, an answer in flight or a running deck summary refuse; online allows;
// offline allows only a server on the learner's own computer or network.
bool canSend(const SendConditions &conditions);
// Offline with a cloud connection; a local server needs no network beyond this computer's.
bool showsOfflineBanner(const SendConditions &conditions);

// The tier's own model trimmed when it is not blank, else the default model as stored.
QString everydayModelName(const AIConnection &connection);
QString complexModelName(const AIConnection &connection);

} // namespace ai::panel
