#pragma once

// QuizAvailableCard: an invitation to take the quiz of a Lernit, or the chapter quizzes of a
// Course, on the platform's web site: a heading, an explanation naming the site's host, and the
// quiz link, whose action is the caller's. A container for assistive technologies (the button
// stays reachable), identifier "quiz-available".
// Thread: GUI thread.

#include "ui/views/RoundedSurface.h"

#include <functional>

namespace screens {

class QuizAvailableCard : public ui::RoundedSurface
{
    Q_OBJECT
public:
    struct Level
    {
        enum class Kind {
            Course,
            Lernit,
        };
        Kind kind = Kind::Lernit;
        qint64 quizCount = 0;

        static Level course(qint64 quizCount) { return {Kind::Course, quizCount}; }
        static Level lernit() { return {Kind::Lernit, 0}; }
    };

    QuizAvailableCard(Level level, std::function<void()> onOpen, QWidget *parent = nullptr);

    // "Lernit quiz" or "Course quizzes".
    static QString heading(Level::Kind kind);
    // The explanation, naming `host` once.
    static QString explanation(Level level, const QString &host);
};

} // namespace screens
