/*
 * Builds the card from two pure text functions and a link button. The level's kind picks the
 * heading, the explanation and the button's title, so the three always speak of the same thing.
 * The caller's action passes straight through to the button, and the card keeps neither it nor the
 * level.
 */
#include "QuizAvailableCard.h"

#include "CertificateCard.h"
#include "QuizLinkButton.h"
#include "ui/AppLinks.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"

#include <QBoxLayout>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

QuizAvailableCard::QuizAvailableCard(Level level, std::function<void()> onOpen, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VSurface, 18, parent)
{
    setObjectName(QStringLiteral("quiz-available"));
    setBorder(NamedColor::VControlBorder);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(8);
    stack->addWidget(new ui::SymbolLabel(QStringLiteral("checklist"), heading(level.kind),
        VarnelTheme::font(17, QFont::DemiBold), NamedColor::VInk, this));
    auto *text = ui::makeText(explanation(level, ui::platformHostName()), VarnelTheme::font(ui::TextStyle::Footnote),
        NamedColor::VInkSecondary, 0, this);
    text->setObjectName(QStringLiteral("quiz-available-explanation"));
    stack->addWidget(text);
    // The button's wording comes from CertificateCard, which has its own kind type, so the level's
    // kind is mapped to it first.
    const auto scope = level.kind == Level::Kind::Lernit ? CertificateCard::Scope::Kind::Lernit
                                                         : CertificateCard::Scope::Kind::Course;
    stack->addWidget(new QuizLinkButton(CertificateCard::quizButtonTitle(scope), std::move(onOpen), this));
}

QString QuizAvailableCard::heading(Level::Kind kind)
{
    return kind == Level::Kind::Lernit ? QStringLiteral("Lernit quiz") : QStringLiteral("Course quizzes");
}

QString QuizAvailableCard::explanation(Level level, const QString &host)
{
    // A Lernit has a single quiz, so quizCount is not looked at in this branch.
    if (level.kind == Level::Kind::Lernit) {
        return QStringLiteral("Pass this Lernit's quiz on ") + host
            + QStringLiteral(" to earn its certificate. The result appears here after your next refresh.");
    }
    // Without a positive count the text says "every chapter's quiz" and gives no number, so a
    // count of 0 never reads as "all 0".
    if (level.quizCount < 1) {
        return QStringLiteral("Pass every chapter's quiz on ") + host
            + QStringLiteral(" to earn the Course certificate. Results appear here after your next refresh.");
    }
    // With a count of 5 this reads "needs all 5 chapter quizzes passed on", followed by the host.
    return QStringLiteral("The Course certificate needs all ") + QString::number(level.quizCount)
        + QStringLiteral(" chapter quizzes passed on ") + host
        + QStringLiteral(". Each chapter's page has its own quiz link; results appear here after your next refresh.");
}

} // namespace screens
