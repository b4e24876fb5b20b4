#include "LearningFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace learning {

QString defaultLearningBaseDirectory()
{
    // The application's own data folder (~/.local/share/<app> here) rather than the generic data
    // folder: the learning folder must not sit loose among every other program's data.
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return location.isEmpty() ? QDir::tempPath() : location;
}

QString learningRootDirectory(const std::optional<QString> &baseDirectory)
{
    const QString base = baseDirectory ? *baseDirectory : defaultLearningBaseDirectory();
    return QDir(base).filePath(QString::fromUtf16(learningFolderName));
}

} // namespace learning
