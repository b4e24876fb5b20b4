#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace core {

namespace {

constexpr QFileDevice::Permissions privateDirectory =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

Result<void, FileError> ensurePrivateDirectory(const QString &directory)
{
    QFileInfo info(directory);
    if (info.exists() && !info.isDir())
        return fail(FileError{directory, QStringLiteral("A file is in the way of the folder.")});
    if (!info.exists()) {
        // mkpath creates parents with the default mode; only the leaf is ours to restrict.
        if (!QDir().mkpath(directory))
            return fail(FileError{directory, QStringLiteral("The folder could not be created.")});
        QFile::setPermissions(directory, privateDirectory);
    }
    return {};
}

Result<void, FileError> writeFileAtomically(const QString &path, const QByteArray &data)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (Result<void, FileError> made = ensurePrivateDirectory(folder); !made)
        return made;
    if (QFileInfo(path).isDir())
        return fail(FileError{path, QStringLiteral("A folder is in the way of the file.")});

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(FileError{path, file.errorString()});
    file.setPermissions(privateFile);
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(FileError{path, reason});
    }
    if (!file.commit())
        return fail(FileError{path, file.errorString()});
    return {};
}

Result<QByteArray, FileError> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(FileError{path, file.errorString()});
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(FileError{path, file.errorString()});
    return data;
}

} // namespace core
