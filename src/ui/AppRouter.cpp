/*
 * Holds the current tab and a one-shot request for a Library section, and converts section names
 * to and from text.
 */
#include "AppRouter.h"

#include "core/Publish.h"

namespace ui {

QString AppRouter::rawValue(LibrarySection section)
{
    switch (section) {
    case LibrarySection::Details:
        return QStringLiteral("Details");
    case LibrarySection::Files:
        return QStringLiteral("Files");
    case LibrarySection::Notes:
        return QStringLiteral("Notes");
    case LibrarySection::Bookmarks:
        break;
    }
    // Serves Bookmarks and, as a fallback, a value outside the enum.
    return QStringLiteral("Bookmarks");
}

std::optional<AppRouter::LibrarySection> AppRouter::librarySectionFromRaw(const QString &raw)
{
    for (const LibrarySection section : allLibrarySections) {
        // Searching through rawValue keeps both directions in step. The match is exact: "files"
        // gives none.
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

AppRouter::AppRouter(QObject *parent) : QObject(parent) { }

void AppRouter::setTab(Tab tab)
{
    if (tab == m_tab)
        return;
    // Stored before the signal, so a slot that calls tab() reads the new value.
    m_tab = tab;
    Q_EMIT tabChanged(tab);
}

void AppRouter::setPendingLibrarySection(std::optional<LibrarySection> section)
{
    core::publish(this, &AppRouter::pendingLibrarySectionChanged, m_pendingLibrarySection, section);
}

std::optional<AppRouter::LibrarySection> AppRouter::takePendingLibrarySection()
{
    // Copied before the member is cleared; a second take returns none.
    const std::optional<LibrarySection> pending = m_pendingLibrarySection;
    setPendingLibrarySection(std::nullopt);
    return pending;
}

} // namespace ui
