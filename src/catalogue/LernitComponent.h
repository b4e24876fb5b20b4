#pragma once

// LernitComponent: one study item of a Lernit (a slide deck, a video, a document, a notebook, a
// file or a web page) as the learner API sends it, and as the downloads list keeps it on disk.
// An immutable value; identified by `id`, which is derived from the Lernit number and the file
// name when the platform sends none (see ComponentIdentifier.h).
// Thread: a plain value; copy and read it from any thread.

#include "core/JsonRead.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

namespace catalogue {

struct LernitComponent
{
    qint64 id = 0;
    QString title; // as sent (may hold HTML), or from the file name; may be empty
    QString type = QStringLiteral("file"); // the platform's kind word as sent
    std::optional<QUrl> streamURL;
    std::optional<QUrl> downloadURL;
    std::optional<QString> mimeType;
    std::optional<qint64> sizeBytes;
    std::optional<qint64> durationSeconds;
    bool downloadable = false;
    std::optional<QString> version;
    std::optional<QString> checksum;

    // Reads the platform's object under any of its alternative keys (also the form toJson writes).
    static core::json::Read<LernitComponent> fromJson(const QJsonValue &value);
    // The on-disk form; reading it back gives an equal component, a derived id included.
    QJsonObject toJson() const;

    bool isPDF() const;
    bool isVideo() const;
    // Paged content, whose learning position is a page rather than a moment.
    bool isDocument() const;
    // Offered for download: allowed, with a download address that is not a streaming playlist.
    bool canDownload() const;

    // The plain-text title, or the localized "Lernit component" when that is empty.
    QString displayTitle() const;
    // The localized kind word ("Video", "PDF", "Slides", "Notebook", the capitalized type, "File").
    QString kindLabel() const;
    // The icon's symbol name for the kind.
    QString symbolName() const;

    bool operator==(const LernitComponent &) const = default;
};

size_t qHash(const LernitComponent &component, size_t seed = 0);

} // namespace catalogue
