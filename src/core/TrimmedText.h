#pragma once

#include <QString>

#include <optional>

namespace core {

// The text trimmed of white space and line breaks, or none when nothing is left (or there was
// no text). Names, codes and messages from peers are read this way.
inline std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace core
