#pragma once

// CertificateCard: what the platform reported at the last account refresh about the learner's
// certificate for a Lernit or a Course: passed or not, the quiz score, the chapter progress of a
// Course, the date obtained, the verification code (selectable, cut in the middle after two
// lines), where the result is recorded, and, while not passed, a link to the quiz. Green-tinted
// when passed. The card only hands the quiz address to onOpenQuiz; opening it is the caller's.
// Read by assistive technologies as one element made of its texts.
// Thread: GUI thread.

#include "ui/views/RoundedSurface.h"
#include "catalogue/LernitCertificate.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace screens {

class CertificateCard : public ui::RoundedSurface
{
    Q_OBJECT
public:
    struct Scope
    {
        enum class Kind {
            Course,
            Lernit,
        };
        Kind kind = Kind::Lernit;
        qint64 passedChapters = 0;
        qint64 totalChapters = 0;

        static Scope course(qint64 passed, qint64 total) { return {Kind::Course, passed, total}; }
        static Scope lernit() { return {Kind::Lernit, 0, 0}; }
    };
    using OpenQuiz = std::function<void(const QUrl &)>;

    CertificateCard(catalogue::LernitCertificate certificate, Scope scope, std::optional<QUrl> quizURL,
        OpenQuiz onOpenQuiz, QWidget *parent = nullptr);

    // "Lernit passed", "Course completed", "Quiz attempted", "Course in progress".
    static QString title(bool passed, Scope::Kind scope);
    // "85%": any score, unchanged.
    static QString scoreText(qint64 score);
    // "3 of 5 chapter quizzes passed".
    static QString chapterSentence(qint64 passed, qint64 total);
    // "Certificate obtained 3 Mar 2025" in the current locale's abbreviated date.
    static QString obtainedText(const QDateTime &obtainedAt);
    static QString recordedText(Scope::Kind scope);
    static QString quizButtonTitle(Scope::Kind scope);

    // The texts shown, top to bottom (tests read them in order).
    QStringList shownTexts() const;

private:
    void addText(QWidget *widget, const QString &text);

    QStringList m_texts;
};

} // namespace screens
