#pragma once

// How a downloaded component file is named inside the folder "Files": the component's id in
// decimal, then "." and an extension of letters and digits when one is found in the name the
// server suggests, the download address or the component's MIME type. Nothing the server sends
// reaches the name except those letters and digits, so no answer can point the file elsewhere.
// Pure functions; any thread.

#include "catalogue/LernitComponent.h"
#include "core/HttpTypes.h"

#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <optional>

namespace learning {

// The file name of a Content-Disposition value (RFC 6266): the extended "filename*" form
// (RFC 8187, UTF-8 or ISO-8859-1, percent-encoded) wins over "filename" (a token or a quoted
// string). None when neither is present or readable.
std::optional<QString> contentDispositionFilename(QByteArrayView value);

// The name the response suggests: the Content-Disposition name, else the last path component of
// the address that answered, with the preferred extension of the response's content type added
// when that name has none. May be empty.
QString suggestedFilename(const core::HttpResponse &response, const QUrl &url);

// The preferred file-name extension of a MIME type ("application/pdf" -> "pdf"); empty when the
// type is unknown, has none, or is the generic octet stream.
QString preferredExtension(const QString &mimeType);

QString makeLocalFilename(
    const catalogue::LernitComponent &component, const core::HttpResponse &response, const QUrl &downloadURL);

} // namespace learning
