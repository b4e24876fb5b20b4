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

    // A display text equal to the text as sent shares its characters: a plain description is
    // held once, not twice.
    static DisplayTexts derive(const QString &title, const QString &summary, const QString &description,
        const std::optional<QString> &instructorName);

    // The bytes these texts add to the texts they were derived from (shared ones count nothing).
    qint64 heldBytes(const QString &fromTitle, const QString &fromSummary, const QString &fromDescription) const;

    bool operator==(const DisplayTexts &) const = default;
};

} // namespace catalogue
