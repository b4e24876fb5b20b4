/*
 * Lays out a quiz result from top to bottom, adding the score, chapter progress, date, code and
 * quiz link only when their data allows it. The constructor does all the building, with the static
 * functions supplying most of the wording. As it goes it records the shown texts in m_texts, in
 * reading order; that list becomes the card's accessible name and is what shownTexts returns. A
 * new section therefore has to add its text there too, before the name is set at the end.
 */
#include "CertificateCard.h"

#include "QuizLinkButton.h"
#include "VerificationCodeLabel.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"

#include <QBoxLayout>
#include <QLocale>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

CertificateCard::CertificateCard(catalogue::LernitCertificate certificate, Scope scope, std::optional<QUrl> quizURL,
    OpenQuiz onOpenQuiz, QWidget *parent)
    : ui::RoundedSurface(certificate.passed ? NamedColor::VSuccessSoft : NamedColor::VSurface, 18, parent)
{
    setObjectName(QStringLiteral("certificate-card"));
    setBorder(NamedColor::VControlBorder);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(10);

    // 1. Header: title with its symbol, then the score at the trailing end.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    // Kept in a variable so that the label and the recorded text can't differ.
    const QString heading = title(certificate.passed, scope.kind);
    auto *titleLabel = new ui::SymbolLabel(
        certificate.passed ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("checklist"), heading,
        VarnelTheme::font(17, QFont::DemiBold), certificate.passed ? NamedColor::VSuccess : NamedColor::VInk, this);
    titleLabel->setObjectName(QStringLiteral("certificate-title"));
    header->addWidget(titleLabel);
    header->addStretch(1);
    m_texts << heading;
    // Tests whether a score exists, not its value, so a score of 0 is shown as "0%".
    if (certificate.quizScore) {
        QFont scoreFont = VarnelTheme::font(17, QFont::Bold);
        auto *score = ui::makeText(scoreText(*certificate.quizScore), scoreFont, NamedColor::VInkSecondary, 1, this);
        score->setObjectName(QStringLiteral("certificate-score"));
        score->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // Fixes the width to what the score needs in its final font, so in a narrow card the title
        // gives way and the score stays whole.
        score->setFixedWidth(score->sizeHint().width());
        header->addWidget(score);
        m_texts << score->text();
    }
    stack->addLayout(header);

    // 2. Chapter progress of a Course.
    if (scope.kind == Scope::Kind::Course && scope.totalChapters >= 1) {
        auto *block = new QWidget(this);
        block->setObjectName(QStringLiteral("certificate-chapter-progress"));
        auto *column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        // One sentence serves as the visible text, the block's accessible name and the recorded
        // text, because the bar alone says nothing in words.
        const QString sentence = chapterSentence(scope.passedChapters, scope.totalChapters);
        QFont font = VarnelTheme::font(15, QFont::DemiBold);
        column->addWidget(ui::makeText(sentence, font, NamedColor::VInk, 0, block));
        // With 3 of 5 passed the bar is filled to 0.6 in the accent colour; only equal counts,
        // such as 5 of 5, turn it to the success colour. The condition above keeps the total at 1
        // or more.
        auto *bar = new ui::LinearProgressBar(scope.passedChapters, scope.totalChapters,
            scope.passedChapters == scope.totalChapters ? NamedColor::VSuccess : NamedColor::VAccentText, block);
        bar->setObjectName(QStringLiteral("certificate-chapter-bar"));
        column->addWidget(bar);
        block->setAccessibleName(sentence);
        stack->addWidget(block);
        m_texts << sentence;
    }

    // 3. Date obtained.
    if (certificate.obtainedAt) {
        const QString obtained = obtainedText(*certificate.obtainedAt);
        auto *date
            = ui::makeText(obtained, VarnelTheme::font(ui::TextStyle::Footnote), NamedColor::VInkSecondary, 0, this);
        date->setObjectName(QStringLiteral("certificate-obtained"));
        stack->addWidget(date);
        m_texts << obtained;
    }

    // 4. Verification code.
    if (certificate.hash) {
        auto *column = new QVBoxLayout;
        column->setSpacing(3);
        const QString caption = tr("Verification code");
        column->addWidget(
            ui::makeText(caption, VarnelTheme::font(13, QFont::DemiBold), NamedColor::VInkSecondary, 1, this));
        column->addWidget(new VerificationCodeLabel(*certificate.hash, this));
        stack->addLayout(column);
        // Caption and code are recorded as two entries, so the accessible name separates them with
        // a full stop.
        m_texts << caption << *certificate.hash;
    }

    // 5. Where the result is recorded.
    const QString recorded = recordedText(scope.kind);
    auto *recordedLabel
        = ui::makeText(recorded, VarnelTheme::font(ui::TextStyle::Caption), NamedColor::VInkTertiary, 0, this);
    recordedLabel->setObjectName(QStringLiteral("certificate-recorded"));
    stack->addWidget(recordedLabel);
    m_texts << recorded;

    // 6. The quiz link while not passed.
    if (!certificate.passed && quizURL && onOpenQuiz) {
        // The link needs a result not yet passed, an address and a callback; if one is absent,
        // neither the button nor its text is added.
        const QString buttonTitle = quizButtonTitle(scope.kind);
        // The lambda owns its copy of the address and the moved callback, since the constructor's
        // parameters are gone by the time of a click. onOpenQuiz must not be used after this move.
        stack->addWidget(new QuizLinkButton(
            buttonTitle, [open = std::move(onOpenQuiz), url = *quizURL] { open(url); }, this));
        m_texts << buttonTitle;
    }
    // Has to follow the last section, because the name is a snapshot of the list. A failed Lernit
    // quiz with a score of 60 starts "Quiz attempted. 60%".
    setAccessibleName(m_texts.join(QStringLiteral(". ")));
}

QString CertificateCard::title(bool passed, Scope::Kind scope)
{
    if (passed)
        return scope == Scope::Kind::Lernit ? tr("Lernit passed") : tr("Course completed");
    return scope == Scope::Kind::Lernit ? tr("Quiz attempted") : tr("Course in progress");
}

QString CertificateCard::scoreText(qint64 score)
{
    // Only a percent sign followed by a digit is a placeholder, so the last one stays as it is: 85
    // gives "85%".
    return tr("%1%").arg(score);
}

QString CertificateCard::chapterSentence(qint64 passed, qint64 total)
{
    return tr("%1 of %2 chapter quizzes passed").arg(passed).arg(total);
}

QString CertificateCard::obtainedText(const QDateTime &obtainedAt)
{
    const QLocale locale;
    // The abbreviated date style: day, short month name and year in the locale's order.
    const bool monthFirst = locale.dateFormat(QLocale::ShortFormat).trimmed().startsWith(QLatin1Char('M'));
    // A short format such as "M/d/yy" gives "Mar 5, 2024". Other formats, including those that
    // begin with the year, give "5 Mar 2024".
    const QString format = monthFirst ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy");
    // Converts to local time before taking the date, since the day can differ: 23:30 UTC on 4
    // March is already 5 March at UTC+2.
    return tr("Certificate obtained %1").arg(locale.toString(obtainedAt.toLocalTime().date(), format));
}

QString CertificateCard::recordedText(Scope::Kind scope)
{
    if (scope == Scope::Kind::Lernit)
        return QStringLiteral("This Lernit's own quiz. Recorded by Varnel, not by this device.");
    return QStringLiteral("Awarded for passing every chapter's quiz. Recorded by Varnel, not by this device.");
}

QString CertificateCard::quizButtonTitle(Scope::Kind scope)
{
    return scope == Scope::Kind::Lernit ? QStringLiteral("Take the quiz on Varnel")
                                        : QStringLiteral("Open the next chapter quiz on Varnel");
}

QStringList CertificateCard::shownTexts() const
{
    // Returns the list gathered during construction and does not read the labels again.
    return m_texts;
}

} // namespace screens
