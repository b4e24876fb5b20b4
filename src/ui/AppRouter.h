#pragma once

// AppRouter: the section the main window shows, and a Library sub-section the Library screen
// should open next. One router serves every window; the section starts at home in every launch
// and is not stored.
//
// To open a Library sub-section from another screen: setPendingLibrarySection(section), then
// setTab(Tab::Library), in that order; the Library screen takes the pending section (when it
// appears and whenever it changes) and sets it back to none.
//
// Thread: GUI thread. Signals: tabChanged, pendingLibrarySectionChanged, each only on a change.

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace ui {

class AppRouter : public QObject
{
    Q_OBJECT
public:
    enum class Tab {
        Home,
        Learning,
        Explore,
        Courses,
        Library,
    };
    static constexpr std::array allTabs {Tab::Home, Tab::Learning, Tab::Explore, Tab::Courses, Tab::Library};

    enum class LibrarySection {
        Bookmarks,
        Details,
        Files,
        Notes,
    };
    static constexpr std::array allLibrarySections {
        LibrarySection::Bookmarks, LibrarySection::Details, LibrarySection::Files, LibrarySection::Notes};

    // "Bookmarks", "Details", "Files", "Notes".
    static QString rawValue(LibrarySection section);
    static std::optional<LibrarySection> librarySectionFromRaw(const QString &raw);

    explicit AppRouter(QObject *parent = nullptr);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);

    std::optional<LibrarySection> pendingLibrarySection() const { return m_pendingLibrarySection; }
    void setPendingLibrarySection(std::optional<LibrarySection> section);
    // Returns the pending section and sets it back to none.
    std::optional<LibrarySection> takePendingLibrarySection();

Q_SIGNALS:
    void tabChanged(ui::AppRouter::Tab tab);
    void pendingLibrarySectionChanged();

private:
    Tab m_tab = Tab::Home;
    std::optional<LibrarySection> m_pendingLibrarySection;
};

} // namespace ui
