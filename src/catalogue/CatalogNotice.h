#pragma once

// CatalogNotice: the one-line message of the catalogue and course stores about their last refresh,
// shown by the shared inline notice view; the kind chooses its icon and colours.
// Thread: a plain value.

#include <QString>

namespace catalogue {

struct CatalogNotice
{
    enum class Kind { Info, Warning, Error };

    Kind kind = Kind::Info;
    QString message; // already localized

    bool operator==(const CatalogNotice &) const = default;
};

} // namespace catalogue
