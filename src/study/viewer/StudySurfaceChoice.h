#pragma once

// StudySurfaceChoice: which study surface shows a component, and with which address. The first
// rule that applies decides: a video with a playable address (the downloaded file, else the
// stream, else the download address) plays; a PDF goes to the document pane; a downloaded file is
// previewed; a stream or download address is handed to the browser; anything else gets the
// unsupported notice. A player takes only a local file or an https address, and the browser only
// an http or https address with a host: anything else is unsupported too.
// A plain value; choose() has no side effects.

#include "catalogue/LernitComponent.h"

#include <QUrl>

#include <optional>

namespace study {

struct StudySurfaceChoice
{
    enum class Kind {
        Video,
        Document,
        QuickLook,
        WebPage,
        Unsupported,
    };

    Kind kind = Kind::Unsupported;
    QUrl url; // empty for Document and Unsupported

    static StudySurfaceChoice choose(const catalogue::LernitComponent &component, const std::optional<QUrl> &localURL);

    bool operator==(const StudySurfaceChoice &) const = default;
};

} // namespace study
