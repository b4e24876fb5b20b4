#pragma once

// CourseProgressCard: the chapter-quiz progress of an enrolled Course without a certificate yet:
// "Course progress", "<passed> of <total> chapter quizzes passed", a bar, a line on how the Course
// certificate is awarded and, given an address and an action, the next chapter quiz's link.
// One element for assistive technologies, "Course progress. <passed> of <total> chapter quizzes
// passed.", identifier "course-progress".
// Thread: GUI thread.

#include "ui/views/RoundedSurface.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace screens {

class CourseProgressCard : public ui::RoundedSurface
{
    Q_OBJECT
public:
    using OpenQuiz = std::function<void(const QUrl &)>;

    CourseProgressCard(
        qint64 passed, qint64 total, std::optional<QUrl> quizURL, OpenQuiz onOpenQuiz, QWidget *parent = nullptr);

    static QString accessibleLabel(qint64 passed, qint64 total);
};

} // namespace screens
