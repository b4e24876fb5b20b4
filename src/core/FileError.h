#pragma once

#include <QString>

namespace core {

// A failed file operation: which file and the system's reason (for a developer; subsystems turn
// it into their own user-facing sentence).
struct FileError
{
    QString path;
    QString reason;

    QString toString() const { return path + QStringLiteral(": ") + reason; }
    bool operator==(const FileError &) const = default;
};

} // namespace core
