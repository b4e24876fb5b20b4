/*
 * Lays out a fixed card from two numbers and an optional quiz link, all handed to the constructor.
 * It keeps no state to update: when the numbers change, its owner makes a new card. The sentence
 * and the button title come from CertificateCard, so both cards use the same words.
 */
#include "CourseProgressCard.h"

#include "CertificateCard.h"
#include "QuizLinkButton.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"

#include <QBoxLayout>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

CourseProgressCard::CourseProgressCard(
    qint64 passed, qint64 total, std::optional<QUrl> quizURL, OpenQuiz onOpenQuiz, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VSurface, 18, parent)
{
    setObjectName(QStringLiteral("course-progress"));
    setBorder(NamedColor::VControlBorder);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The spoken name is built from the same numbers as the sentence and the bar below, so the
    // three agree.
    setAccessibleName(accessibleLabel(passed, total));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(8);

    stack->addWidget(new ui::SymbolLabel(QStringLiteral("chart.bar.doc.horizontal"), tr("Course progress"),
        VarnelTheme::font(17, QFont::DemiBold), NamedColor::VInk, this));
    QFont sentenceFont = VarnelTheme::font(ui::TextStyle::Subheadline);
    auto *sentence = ui::makeText(
        CertificateCard::chapterSentence(passed, total), sentenceFont, NamedColor::VInkSecondary, 0, this);
    sentence->setObjectName(QStringLiteral("course-progress-sentence"));
    stack->addWidget(sentence);
    auto *bar = new ui::LinearProgressBar(passed, total, NamedColor::VAccentText, this);
    bar->setObjectName(QStringLiteral("course-progress-bar"));
    stack->addWidget(bar);
    stack->addWidget(ui::makeText(tr("The Course certificate is awarded once every chapter is passed."),
        VarnelTheme::font(ui::TextStyle::Caption), NamedColor::VInkTertiary, 0, this));
    // Both are needed: without an address there is nothing to open, and calling an empty
    // std::function would throw.
    if (quizURL && onOpenQuiz) {
        // The button's handler takes over the callback and a copy of the address, because the
        // constructor's parameters are gone by the time of a click.
        stack->addWidget(new QuizLinkButton(
            CertificateCard::quizButtonTitle(CertificateCard::Scope::Kind::Course),
            [open = std::move(onOpenQuiz), url = *quizURL] { open(url); }, this));
    }
}

QString CourseProgressCard::accessibleLabel(qint64 passed, qint64 total)
{
    // For 2 and 5 this gives "Course progress. 2 of 5 chapter quizzes passed."
    return tr("Course progress. %1 of %2 chapter quizzes passed.").arg(passed).arg(total);
}

} // namespace screens
