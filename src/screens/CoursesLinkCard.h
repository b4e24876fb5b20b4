#pragma once

// CoursesLinkCard: the Explore screen's way to the Courses list: a books tile, "Courses" over
// "Lernits grouped into an ordered syllabus", and a chevron, on a surface card. Identifier
// "explore-courses-link".
// Thread: GUI thread.

#include "ui/views/CardButton.h"

namespace screens {

class CoursesLinkCard : public ui::CardButton
{
    Q_OBJECT
public:
    explicit CoursesLinkCard(QWidget *parent = nullptr);
};

} // namespace screens
