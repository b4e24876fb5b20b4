#pragma once

// Whether a store refreshes even when what it has counts as fresh or loaded: explicit refresh
// gestures and the "Refresh Catalogue" command force, screens appearing do not.

namespace catalogue {

enum class Force { No, Yes };

} // namespace catalogue
