#pragma once

// LernitPageRequest: what a screen asks the Navigator for when it opens a Lernit's page: the
// Lernit, the back button's label, the Course it is opened from and the component to resume.
//
// Thread: GUI thread. A plain value.

#include "catalogue/Lernit.h"

#include <QString>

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

} // namespace screens
