#include "AIFolderRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ai {

bool removeAIFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    // QDir::removeRecursively removes links inside, not their targets.
    return QDir(path).removeRecursively();
}

} // namespace ai
