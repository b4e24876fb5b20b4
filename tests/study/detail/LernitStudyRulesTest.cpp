// The Lernit page's rules over plain values: the primary component and its title and symbol,
// completion and resumability, downloads and streaming, the note labels, the fold of the About
// text, which addresses may leave the app, the certificate block, and the page's texts by code
// point.

#include "study/detail/LernitStudyRules.h"

#include "study/detail/BrevixRow.h"
#include "study/detail/LearningStatusLabel.h"
#include "study/detail/LernitDetailTexts.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using study::LernitDetailTexts;
using study::LernitStudyRules;
using Position = LernitStudyRules::Position;

namespace {

// Fills just the fields that the tests of downloads and of the primary component vary. Without
// further arguments it is a component with no address that cannot be downloaded.
catalogue::LernitComponent part(qint64 id, std::optional<QUrl> download = {}, bool downloadable = false)
{
    catalogue::LernitComponent component;
    component.id = id;
    component.downloadURL = std::move(download);
    component.downloadable = downloadable;
    return component;
}

// The completion by hand has three states: empty leaves the decision to the derived value, while
// true or false overrules it.
Position video(double seconds, std::optional<bool> manual = {}, bool derived = false)
{
    learning::ComponentLearningPosition position;
    position.videoResumeSeconds = seconds;
    position.manualCompletion = manual;
    position.derivedCompletion = derived;
    return position;
}

// The document counterpart of video(): progress is a page number, and the two completion values
// work in the same way.
Position page(qint64 number, std::optional<bool> manual = {}, bool derived = false)
{
    learning::ComponentLearningPosition position;
    position.documentPage = number;
    position.manualCompletion = manual;
    position.derivedCompletion = derived;
    return position;
}

} // namespace

// Completion is looked at first, then progress, and Start is what remains. A video at 100 seconds
// that is marked complete therefore reads Review, not Resume.
TEST(LernitStudyRules, TitleAndSymbolFollowResumeAndCompletion)
{
    struct Case
    {
        const char *name;
        Position position;
        bool downloaded;
        QString title;
        QString symbol;
    };
    // The rows sit on both sides of each limit. Exactly 3.0 seconds still starts over and 3.5
    // resumes; page 1 starts over and page 2 resumes. In the last row the mark by hand, false,
    // beats the derived true, so the component is unfinished and page 5 makes it Resume.
    const Case cases[] = {
        {"no position", std::nullopt, false, "Start", "play.fill"},
        {"no position, offline", std::nullopt, true, "Start Offline", "play.fill"},
        {"2.5 s", video(2.5), false, "Start", "play.fill"},
        {"exactly 3.0 s", video(3.0), false, "Start", "play.fill"},
        {"3.5 s", video(3.5), false, "Resume", "play.circle.fill"},
        {"3.5 s offline", video(3.5), true, "Resume Offline", "play.circle.fill"},
        {"page 1", page(1), false, "Start", "play.fill"},
        {"page 2", page(2), false, "Resume", "play.circle.fill"},
        {"derived complete", page(1, std::nullopt, true), false, "Review", "arrow.counterclockwise"},
        {"marked complete by hand", video(100, true, false), true, "Review Offline", "arrow.counterclockwise"},
        {"marked unfinished by hand", page(5, false, true), false, "Resume", "play.circle.fill"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A downloaded copy adds Offline to the title but has no say in the symbol, which is why
        // studySymbol() takes the position alone.
        EXPECT_EQ(LernitStudyRules::studyTitle(c.position, c.downloaded), c.title);
        EXPECT_EQ(LernitStudyRules::studySymbol(c.position), c.symbol);
    }
    // No position means not complete. In the two checks after it the mark by hand decides, the
    // second time against a derived true.
    EXPECT_FALSE(LernitStudyRules::isComplete(std::nullopt));
    EXPECT_TRUE(LernitStudyRules::isComplete(video(1, true)));
    EXPECT_FALSE(LernitStudyRules::isComplete(video(1, false, true)));
}

// The passes look for a started but unfinished component, then for one not started, then settle
// for the first. Each pass covers the whole list before the next begins, so a started component at
// the end beats unstarted ones before it.
TEST(LernitStudyRules, ThePrimaryComponentIsChosenInThreeWholePasses)
{
    const QList<catalogue::LernitComponent> list {part(1), part(2), part(3)};
    struct Case
    {
        const char *name;
        QHash<qint64, Position> positions;
        std::optional<qsizetype> expected;
    };
    // Positions are keyed by ID, counted from 1, while the expected values are indexes from 0.
    // With page 5 recorded for ID 3 the first pass finds index 2. With ID 1 finished and nothing
    // started, the second pass gives index 1. With all three finished, the last pass gives index
    // 0.
    const Case cases[] = {
        {"nothing started", {}, 0},
        {"a started one late in the list wins", {{3, page(5)}}, 2},
        {"first unstarted after finished ones", {{1, page(1, true)}}, 1},
        {"all finished: the first", {{1, page(1, true)}, {2, video(1, true)}, {3, video(9, std::nullopt, true)}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // value() returns an empty Position for an ID that has no entry, which the rules read as
        // not started.
        const auto index = LernitStudyRules::primaryComponent(
            list, [&](const catalogue::LernitComponent &component) { return c.positions.value(component.id); });
        EXPECT_EQ(index, c.expected);
    }
    // An empty list has no first component to fall back on, so the result is empty and callers
    // must test it before using it as an index.
    EXPECT_FALSE(LernitStudyRules::primaryComponent({}, [](const auto &) { return Position(); }).has_value());
}

TEST(LernitStudyRules, DownloadsAndStreamingFollowTheAddress)
{
    const QUrl pdf(QStringLiteral("https://varnel.example/a.pdf"));
    // The capitals are deliberate: the playlist must be recognised by its ending whatever the case
    // of the letters.
    const QUrl playlist(QStringLiteral("https://cdn.example/Live/Index.M3U8"));
    EXPECT_TRUE(LernitStudyRules::hasDownloadButton(part(1, pdf, true), false));
    // A true second argument turns off both the download button and the streaming label, and it
    // turns on the open button even for a component without an address.
    EXPECT_FALSE(LernitStudyRules::hasDownloadButton(part(1, pdf, true), true));
    // The playlist is flagged downloadable, yet it gets no download button; the kind of address
    // outweighs the flag.
    EXPECT_FALSE(LernitStudyRules::hasDownloadButton(part(1, playlist, true), false));
    EXPECT_TRUE(LernitStudyRules::isStreamingOnly(part(1, playlist, true), false));
    EXPECT_FALSE(LernitStudyRules::isStreamingOnly(part(1, playlist, true), true));
    // Not being downloadable does not make a component streaming only; that takes a playlist
    // address as well.
    EXPECT_FALSE(LernitStudyRules::isStreamingOnly(part(1, pdf, false), false));
    EXPECT_FALSE(LernitStudyRules::hasOpenButton(part(1), false));
    EXPECT_TRUE(LernitStudyRules::hasOpenButton(part(1), true));

    const QList<catalogue::LernitComponent> list {
        part(1, playlist, true), part(2, pdf, false), part(3, pdf, true), part(4, pdf, true)};
    // The playlist and the PDF that is not downloadable are passed over, which leaves index 2, the
    // component with ID 3. When the callback answers true for that one, the search moves on to
    // index 3, and when it answers true for all of them there is no result.
    EXPECT_EQ(LernitStudyRules::nextDownloadableComponent(list, [](const auto &) { return false; }), 2);
    EXPECT_EQ(LernitStudyRules::nextDownloadableComponent(list, [](const auto &c) { return c.id == 3; }), 3);
    EXPECT_FALSE(LernitStudyRules::nextDownloadableComponent(list, [](const auto &) { return true; }).has_value());

    // Zero and negative sizes both count as unknown, so no size is shown for them.
    for (qint64 size : {0, -1}) {
        catalogue::LernitComponent sized = part(1);
        sized.sizeBytes = size;
        EXPECT_FALSE(LernitStudyRules::showsSize(sized));
    }
    // SI units divide by 1000, so 1500000 bytes read as 1.5 MB. Binary units would give about 1.4
    // and fail the second check.
    EXPECT_EQ(LernitDetailTexts::size(1500000), QLocale().formattedDataSize(1500000, 1, QLocale::DataSizeSIFormat));
    EXPECT_TRUE(LernitDetailTexts::size(1500000).contains(QStringLiteral("1.5")));
}

// hasNote() asks whether something is stored, hasPersonalNote() whether it has content. One record
// is changed step by step, so each check depends on the lines before it.
TEST(LernitStudyRules, TheTwoNoteRulesDifferOnBlankNotes)
{
    learning::LernitLearningRecord record;
    EXPECT_FALSE(LernitStudyRules::hasNote(std::nullopt));
    EXPECT_FALSE(LernitStudyRules::hasPersonalNote(std::nullopt));
    EXPECT_FALSE(LernitStudyRules::hasNote(record));
    record.typedNote = QStringLiteral("   \n");
    EXPECT_TRUE(LernitStudyRules::hasNote(record)); // "Open note"
    EXPECT_FALSE(LernitStudyRules::hasPersonalNote(record)); // "Add personal note"
    // The typed note is emptied first, so that the checks below depend on the drawing alone.
    record.typedNote.clear();
    // A drawing that is set but has no bytes counts as a note, yet neither as a personal note nor
    // as handwriting.
    record.pencilDrawingData = QByteArray();
    EXPECT_TRUE(LernitStudyRules::hasNote(record));
    EXPECT_FALSE(LernitStudyRules::hasPersonalNote(record));
    EXPECT_FALSE(LernitStudyRules::hasHandwriting(record));
    record.pencilDrawingData = QByteArray("ink");
    EXPECT_TRUE(LernitStudyRules::hasPersonalNote(record));
    EXPECT_TRUE(LernitStudyRules::hasHandwriting(record));
}

// The limit counts characters as a reader sees them, not code units. 320 accented letters take 640
// code units and must still not fold; one more letter does.
TEST(LernitStudyRules, TheAboutTextFoldsFrom321UserPerceivedCharacters)
{
    const QString accented = QStringLiteral("e\u0301"); // one character, two code points
    EXPECT_FALSE(LernitStudyRules::isCollapsibleDescription(accented.repeated(320)));
    EXPECT_TRUE(LernitStudyRules::isCollapsibleDescription(accented.repeated(321)));
    // This character needs a surrogate pair, so 320 of them also make 640 code units without
    // reaching the limit.
    EXPECT_FALSE(LernitStudyRules::isCollapsibleDescription(QStringLiteral("\U0001F600").repeated(320)));
    EXPECT_FALSE(LernitStudyRules::isCollapsibleDescription(QString()));
}

// An address passes when its scheme is http or https and it has a host. Length is no reason to
// refuse it, as the last row shows with a path of 5000 characters.
TEST(LernitStudyRules, OnlyWebPagesWithAHostLeaveTheApp)
{
    struct Case
    {
        QString url;
        bool allowed;
    };
    // QUrl turns the scheme into lower case, so HTTP passes like http. The two no-host rows have
    // an accepted scheme but parse to an empty host, so the scheme alone is not enough.
    const Case cases[] = {
        {"https://varnel.example/lernit/7", true},
        {"HTTP://Varnel.Example/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@varnel.example", false},
        {"ftp://varnel.example/a", false},
        {"https:///no-host", false},
        {"https:no-host", false},
        {"x-varnel://open", false},
        {"", false},
        {"https://varnel.example/" + QString(5000, u'a'), true},
    };
    for (const Case &c : cases) {
        // Cut to 80 characters, so that a failure in the row with the long address stays readable.
        SCOPED_TRACE(c.url.left(80).toStdString());
        EXPECT_EQ(LernitStudyRules::isOutsideWebAddress(QUrl(c.url)), c.allowed);
    }
}

// A pass comes first and hides the quiz even when there is one. A score above zero or a hash comes
// next and keeps the quiz beside the certificate. Without any of these, the quiz is offered when
// it has an address and the last argument is true; otherwise there is no block.
TEST(LernitStudyRules, CertificateBlockByItsOwnPrecedence)
{
    using Block = LernitStudyRules::CertificateBlock;
    const QUrl quiz(QStringLiteral("https://varnel.example/quiz/1"));
    catalogue::LernitCertificate passed;
    passed.passed = true;
    catalogue::LernitCertificate scored;
    scored.quizScore = 1;
    catalogue::LernitCertificate hashed;
    hashed.hash = QStringLiteral("abc");
    catalogue::LernitCertificate bare;
    // A score of 0 counts like no score, so this certificate falls through to the quiz rules.
    bare.quizScore = 0;
    EXPECT_EQ(LernitStudyRules::certificateBlock(passed, quiz, true), Block::Certificate);
    EXPECT_EQ(LernitStudyRules::certificateBlock(scored, quiz, true), Block::CertificateWithQuiz);
    // The hash is enough by itself: the block stays although there is no quiz address and the last
    // argument is false.
    EXPECT_EQ(LernitStudyRules::certificateBlock(hashed, std::nullopt, false), Block::CertificateWithQuiz);
    EXPECT_EQ(LernitStudyRules::certificateBlock(bare, quiz, true), Block::QuizInvitation);
    EXPECT_EQ(LernitStudyRules::certificateBlock(bare, quiz, false), Block::None);
    EXPECT_EQ(LernitStudyRules::certificateBlock(std::nullopt, std::nullopt, true), Block::None);
}

// Both conditions must hold. XXXLarge is still accepted and Accessibility1 is not, so the line
// runs between the standard and the accessibility sizes.
TEST(LernitStudyRules, WideLayoutNeedsRegularWidthAndAStandardTextSize)
{
    EXPECT_TRUE(LernitStudyRules::usesWideLayout(true, ui::DynamicTypeSize::Large));
    EXPECT_TRUE(LernitStudyRules::usesWideLayout(true, ui::DynamicTypeSize::XXXLarge));
    EXPECT_FALSE(LernitStudyRules::usesWideLayout(true, ui::DynamicTypeSize::Accessibility1));
    EXPECT_FALSE(LernitStudyRules::usesWideLayout(false, ui::DynamicTypeSize::Large));
}

// Apostrophes and ellipses are written as escapes, so a straight apostrophe or three single dots
// in the texts would fail although they look much the same on screen.
TEST(LernitDetailTexts, AreTheSystemsOwnByCodePoint)
{
    EXPECT_EQ(LernitDetailTexts::alertTitle(), QStringLiteral("Couldn\u2019t update Lernit"));
    EXPECT_EQ(LernitDetailTexts::loadingInstructor(), QStringLiteral("Loading instructor\u2026"));
    EXPECT_EQ(LernitDetailTexts::loadingContent(), QStringLiteral("Loading content\u2026"));
    EXPECT_EQ(LernitDetailTexts::checkingSession(), QStringLiteral("Checking your Varnel session\u2026"));
    EXPECT_EQ(LernitDetailTexts::completingSignIn(), QStringLiteral("Completing secure sign-in\u2026"));
    EXPECT_EQ(LernitDetailTexts::loadingComponents(), QStringLiteral("Loading components\u2026"));
    EXPECT_EQ(LernitDetailTexts::savedDetailsMessage(true, true, false),
        QStringLiteral("The description is saved. Downloading the preview cover\u2026"));
    // With the first argument true, the third chooses between the two titles for saved details:
    // true gives the short one, false the one that names this device.
    EXPECT_EQ(LernitDetailTexts::savedDetailsTitle(true, false, true), QStringLiteral("Details saved"));
    EXPECT_EQ(LernitDetailTexts::savedDetailsTitle(true, false, false), QStringLiteral("Details saved on this device"));
    EXPECT_EQ(LernitDetailTexts::savedDetailsTitle(false, false, false), QStringLiteral("Save Lernit details"));
    // Once details are saved, the second argument decides what the button promises: true means
    // another try for the cover, false means removal. The hints have to differ because the same
    // button does opposite things.
    EXPECT_EQ(LernitDetailTexts::savedDetailsHint(true, true), QStringLiteral("Retries the preview cover download"));
    EXPECT_EQ(
        LernitDetailTexts::savedDetailsHint(true, false), QStringLiteral("Removes the saved details from this device"));
    EXPECT_EQ(LernitDetailTexts::savedDetailsHint(false, false),
        QStringLiteral("Saves the description and available cover on this device"));
    EXPECT_EQ(LernitDetailTexts::alertFallbackMessage(), QStringLiteral("Please try again."));
    EXPECT_EQ(LernitDetailTexts::removeTitle(), QStringLiteral("Remove saved details?"));
    EXPECT_EQ(LernitDetailTexts::studyExplanation(),
        QStringLiteral("Opens in the app, with resume, bookmarks and offline download."));
    EXPECT_EQ(LernitDetailTexts::privacyLine(),
        QStringLiteral("Bookmarks, status and notes are private on this device until Varnel provides account sync."));
}

// Text and accessible name must change together when the status does, so both are read before and
// after setStatus(). Symbol and colour come from static functions of the status and need no label.
TEST(LearningStatusLabel, TextSymbolAndColourByStatus)
{
    using learning::LernitLearningStatus;
    study::LearningStatusLabel label(LernitLearningStatus::NotStarted);
    EXPECT_EQ(label.text(), QStringLiteral("Not started"));
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Not started"));
    label.setStatus(LernitLearningStatus::Completed);
    EXPECT_EQ(label.text(), QStringLiteral("Completed"));
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Completed"));
    EXPECT_EQ(study::LearningStatusLabel::symbolName(LernitLearningStatus::NotStarted), QStringLiteral("circle"));
    EXPECT_EQ(
        study::LearningStatusLabel::symbolName(LernitLearningStatus::InProgress), QStringLiteral("play.circle.fill"));
    EXPECT_EQ(study::LearningStatusLabel::symbolName(LernitLearningStatus::Completed),
        QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(study::LearningStatusLabel::color(LernitLearningStatus::NotStarted), ui::NamedColor::VInkSecondary);
    EXPECT_EQ(study::LearningStatusLabel::color(LernitLearningStatus::InProgress), ui::NamedColor::VAccentText);
    EXPECT_EQ(study::LearningStatusLabel::color(LernitLearningStatus::Completed), ui::NamedColor::VSuccess);
}

// The cut falls in the middle so that both telling ends of an address survive, the scheme and host
// at the start and the file name at the end.
TEST(BrevixRow, ALongAddressIsCutInItsMiddleWithinTwoLines)
{
    const QUrl url(QStringLiteral("https://code.varnel.example/") + QString(5000, u'x') + QStringLiteral("/end.py"));
    study::BrevixRow row(url);
    // The accessible name uses the last part of the path alone, so a screen reader is spared the
    // 5000 letters in between.
    EXPECT_EQ(row.accessibleName(), QStringLiteral("Open Brevix end.py"));
    const QFont font = row.font();
    const QStringList lines = study::BrevixRow::elidedLines(url.toString(), font, 300, 2);
    // ASSERT, because first() and last() below need a list that is not empty.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("/end.py")));
    EXPECT_TRUE(lines.join(QString()).contains(QStringLiteral("\u2026")));
    // Two is the upper limit, not a fixed count: an address that fits on one line gives one line.
    EXPECT_EQ(study::BrevixRow::elidedLines(QStringLiteral("https://a.example/b"), font, 300, 2).size(), 1);
    // The slash at the end is ignored; otherwise the last component would be an empty name.
    EXPECT_EQ(
        study::BrevixRow::lastPathComponent(QUrl(QStringLiteral("https://a.example/x/repo/"))), QStringLiteral("repo"));

    // The row can still be built for such an address, but it is disabled, in line with the rule
    // that lets only web pages with a host leave the app.
    study::BrevixRow script(QUrl(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(script.isOpenable());
    EXPECT_FALSE(script.isEnabled());
}
