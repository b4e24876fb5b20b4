#pragma once

// DocumentFile: the file a study document was opened from, held open for as long as the document
// lives. A downloaded deck is unlinked as soon as it is opened and a saved one may be deleted or
// replaced while it is shown; whoever must read the deck's bytes again (its fingerprint, the page
// dictionaries behind the AI assistant's image test) reads this very file through the descriptor,
// never a path that someone else could have changed in between.
//
// Thread: any; the descriptor is only read with positioned reads (pread), which leave the file
// offset alone, so readers never disturb each other. Ownership: shared by the loader's document
// and whoever reads it; the last owner closes the descriptor.

#include <QString>

#include <memory>

class QPdfDocument;

namespace study {

class DocumentFile
{
public:
    // A regular file at `path` opened for reading, never through a link and never waiting on a
    // FIFO; none for anything else or for a file above `maxBytes`.
    static std::shared_ptr<DocumentFile> open(const QString &path, qint64 maxBytes);
    // The file behind a document the loader opened; none for a document opened elsewhere.
    static std::shared_ptr<const DocumentFile> of(const std::shared_ptr<QPdfDocument> &document);
    // A document that keeps `file` open for as long as it lives (and is deleted on its thread).
    static std::shared_ptr<QPdfDocument> makeDocument(std::shared_ptr<const DocumentFile> file);

    ~DocumentFile();
    DocumentFile(const DocumentFile &) = delete;
    DocumentFile &operator=(const DocumentFile &) = delete;

    // Open for the object's whole life; read it with pread only.
    int descriptor() const { return m_descriptor; }
    // A path that names this open file (the process's own link to its descriptor), for readers
    // that open by name; it names nothing once the object is gone.
    QString descriptorPath() const;

private:
    explicit DocumentFile(int descriptor) : m_descriptor(descriptor) { }

    int m_descriptor = -1;
};

} // namespace study
