#pragma once

// The plain texts a catalogue entry (a Lernit or a course) shows and searches: derived once from
// its title, summary, description and instructor name when the entry is built. A value.

#include <QString>

#include <optional>

namespace catalogue {

struct DisplayTexts
{
    QString title;
    QString summary;
    QString description;
    // Display title, trimmed instructor name and display summary, one line feed between each,
    // folded for search.
    QString searchIndex;

    static DisplayTexts derive(const QString &title, const QString &summary, const QString &description,
        const std::optional<QString> &instructorName);

    bool operator==(const DisplayTexts &) const = default;
};

} // namespace catalogue
