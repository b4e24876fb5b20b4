#pragma once

// BrowsingPages: what the browsing screens open that lives above them: the Lernit detail page, the
// account screen and the sidebar of the split view. The app fills these in when it builds the
// screens; the screens never include those views themselves.
//
// Thread: GUI thread. Every member may be empty: an empty lernitPage pushes nothing, an empty
// presentAccount presents the welcome screen's sign-in entry, an empty toggleSidebar hides the
// sidebar toggle.

#include "catalogue/Lernit.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace screens {

// The Course a Lernit page is opened from.
struct CourseOrigin
{
    qint64 id = 0;
    QString title; // the Course's display title

    bool operator==(const CourseOrigin &) const = default;
};

struct LernitPageRequest
{
    catalogue::Lernit lernit;
    QString backButtonLabel; // "Back to Lernits", "Back to Course"
    std::optional<CourseOrigin> course;
    // The component the page opens once its components have loaded (the Home page's resume card).
    std::optional<qint64> resumeComponentID;
};

struct BrowsingPages
{
    // Builds the Lernit detail page to push (the stack takes ownership).
    std::function<QWidget *(const LernitPageRequest &)> lernitPage;
    // Presents the account screen over `presenter` and returns its sheet, which deletes itself
    // once it has closed (null when nothing was presented).
    std::function<QDialog *(QWidget *presenter)> presentAccount;
    // Shows or hides the sidebar of the split view.
    std::function<void()> toggleSidebar;
};

} // namespace screens
