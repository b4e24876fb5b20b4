/*
 * Ties a PDF document to the open file it was loaded from. makeDocument() stores the shared file
 * in the deleter of the document's pointer, and of() finds it there again, so the two need no
 * separate table.
 */
#include "DocumentFile.h"

#include <QFile>
#include <QPdfDocument>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace study {

namespace {

// Deletes the document on its own thread. The document reads through a handle of its own, so the
// file may close before a deferred deletion runs.
struct DocumentWithFile
{
    std::shared_ptr<const DocumentFile> file;

    void operator()(QPdfDocument *document) const
    {
        if (document->thread() == QThread::currentThread())
            delete document;
        else
            document->deleteLater();
    }
};

} // namespace

std::shared_ptr<DocumentFile> DocumentFile::open(const QString &path, qint64 maxBytes)
{
    // The descriptor is opened first and then examined with fstat, so the type and size checks
    // apply to the very file that will be read. O_CLOEXEC keeps it out of programs started with
    // exec.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<DocumentFile>(new DocumentFile(fd));
}

std::shared_ptr<const DocumentFile> DocumentFile::of(const std::shared_ptr<QPdfDocument> &document)
{
    // get_deleter gives null unless the pointer was made with this deleter type, which is how
    // documents from elsewhere are told apart.
    const DocumentWithFile *deleter = std::get_deleter<DocumentWithFile>(document);
    return deleter ? deleter->file : nullptr;
}

std::shared_ptr<QPdfDocument> DocumentFile::makeDocument(std::shared_ptr<const DocumentFile> file)
{
    return std::shared_ptr<QPdfDocument>(new QPdfDocument(nullptr), DocumentWithFile {std::move(file)});
}

DocumentFile::~DocumentFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QString DocumentFile::descriptorPath() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(m_descriptor);
}

} // namespace study
