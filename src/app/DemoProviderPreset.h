#pragma once

// The demo's stand-in AI provider as a preset: while the demo command runs the app it names the
// provider's address (core::demoAIProviderHost), and the catalogue of that run lists "Demo provider
// (this computer)" first among the providers on this computer, keyless, with its one model, so a
// connection takes two clicks and no account. Without the demo the catalogue is the bundled one,
// unchanged.
//
// Thread: pure functions over values, any thread.

#include "ai/foundation/AIProviderCatalogue.h"
#include "ai/foundation/AIProviderPreset.h"

#include <QString>

#include <optional>

namespace app {

inline constexpr const char *demoProviderPresetID = "demo";

// The preset of the demo provider at `host` ("host:port").
ai::AIProviderPreset demoProviderPreset(const QString &host);

// `bundled`, with the demo provider's preset before the first preset of the "local" tier (at the
// end when there is none) when `demoHost` is given.
ai::AIProviderCatalogue catalogueForRun(ai::AIProviderCatalogue bundled, const std::optional<QString> &demoHost);

} // namespace app
