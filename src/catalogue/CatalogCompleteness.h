#pragma once

// Whether a saved catalogue is the whole catalogue the platform advertised.

namespace catalogue {

enum class CatalogCompleteness { Partial, Complete };

} // namespace catalogue
