// The practice view (unchecked, checked wrong, a marked short answer, a shown answer, a failed
// marking) and the flashcards view (front, back) drawn offscreen in light and dark, with formulas
// and citation chips, saved as PNG files under $VARNEL_TEST_OUTPUT/screenshots for a reviewer.
// Every text is checked to read at 4.5:1 on what it is drawn on.

#include "PracticeViewFixture.h"
#include "ai/summaries/views/CitationChip.h"
#include "ai/summaries/views/FlashcardsView.h"
#include "ai/summaries/views/PracticeOptionRow.h"
#include "rendering/views/InlineText.h"
#include "support/Contrast.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>
#include <QDir>
#include <QPlainTextEdit>
#include <QTest>

using namespace practiceviewtest;
using ai::practice::Flashcards;
using ai::summaries::views::CitationChip;
using ai::summaries::views::FlashcardsView;
using ai::summaries::views::PracticeOptionRow;

namespace {

// Light comes first and dark second; shoot() takes one picture per entry and then puts light back,
// so the next state is set up in light.
const ui::ColorScheme schemes[] = {ui::ColorScheme::Light, ui::ColorScheme::Dark};

// The theme's scheme and the application palette are both process-wide, so a change made here
// reaches the host and lasts until the next call.
void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
    // One round may not be enough: handling a palette change can post further events, such as
    // repaints or layout requests, which a later round picks up.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QString screenshotFolder()
{
    // With the variable unset, the pictures go to varnel-test-output/screenshots under the
    // system's temporary folder. The result of mkpath is not looked at here; a folder that can't
    // be written shows up as a failed save in shoot().
    const QString folder
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
        + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// What a text is drawn on: the plate of the option row, feedback box or card around it, else the
// message card's surface.
ui::NamedColor groundOf(QWidget *widget)
{
    // The search starts at the parent and the nearest match wins. It relies on the object names
    // the views give their boxes: after a rename there, the text would fall through to VSurface
    // and be measured against the wrong colour.
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto *row = qobject_cast<PracticeOptionRow *>(up))
            return row->isSelected() ? ui::NamedColor::VAccentSoft : ui::NamedColor::VSurfaceMuted;
        if (up->objectName() == QLatin1String("practice-feedback")
            || up->objectName() == QLatin1String("flashcards-card"))
            return ui::NamedColor::VSurfaceMuted;
    }
    return ui::NamedColor::VSurface;
}

// The view inside a host painted as the AI message card it lives in.
class Host
{
public:
    // Adding the content to the layout makes it a child of m_host, which deletes it, so callers
    // pass a plain pointer and must not delete it themselves. The fixed width of 460 less two
    // margins of 16 leaves 428 for the view, and the stretch keeps it at the top.
    explicit Host(QWidget *content)
    {
        m_host.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&m_host);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(content);
        layout->addStretch(1);
        m_host.resize(460, 760);
    }

    // Draws the current state once per scheme. ASSERT_TRUE leaves just this function when it
    // fails, so the calling test still goes on to its next state.
    void shoot(const QString &name)
    {
        for (const ui::ColorScheme scheme : schemes) {
            applyScheme(scheme);
            // The palette is read after the scheme has changed, so the other roles are current and
            // just the window colour is replaced by the card's surface.
            QPalette palette = m_host.palette();
            palette.setColor(QPalette::Window, ui::VarnelTheme::color(ui::NamedColor::VSurface, scheme));
            m_host.setPalette(palette);
            m_host.show();
            // The predicate is true at once, so the wait adds no condition beyond what
            // waitUntilSettled itself asks for.
            ASSERT_TRUE(test::waitUntilSettled([] { return true; }));
            // The contrast checks use EXPECT, so a text that fails them still gets its picture
            // saved for a look.
            checkContrast(scheme, name);
            const QString path = screenshotFolder() + QLatin1Char('/') + name
                + (scheme == ui::ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            EXPECT_TRUE(m_host.grab().toImage().save(path)) << path.toStdString();
        }
        applyScheme(ui::ColorScheme::Light);
    }

private:
    // A ClampedText is measured twice: by the colour it declares, and by the pixels it really
    // draws, which catches a declared colour that painting doesn't use. InlineText is measured by
    // its declared colour alone.
    void checkContrast(ui::ColorScheme scheme, const QString &name)
    {
        const auto ground = [scheme](QWidget *widget) { return ui::VarnelTheme::color(groundOf(widget), scheme); };
        for (ui::ClampedText *text : m_host.findChildren<ui::ClampedText *>()) {
            // isVisibleTo asks whether the text would show along with the host, so texts of
            // another state that are hidden inside the view are left out.
            if (!text->isVisibleTo(&m_host) || text->text().isEmpty())
                continue;
            EXPECT_GE(test::contrastRatio(ui::VarnelTheme::color(text->color(), scheme), ground(text)), 4.5)
                << name.toStdString() << ": " << text->text().toStdString() << " in scheme " << int(scheme);
            EXPECT_GE(test::drawnContrast(text->grab().toImage(), ground(text)), 4.5)
                << name.toStdString() << ": " << text->text().toStdString() << " as drawn in scheme " << int(scheme);
        }
        for (rendering::InlineText *text : m_host.findChildren<rendering::InlineText *>()) {
            if (text->isVisibleTo(&m_host)) {
                EXPECT_GE(test::contrastRatio(ui::VarnelTheme::color(text->color(), scheme), ground(text)), 4.5)
                    << name.toStdString() << ": " << text->text().toStdString() << " in scheme " << int(scheme);
            }
        }
        // Chips bring their own plate, so their pair of colours is fixed and groundOf is not
        // asked.
        for (CitationChip *chip : m_host.findChildren<CitationChip *>()) {
            EXPECT_GE(test::contrastRatio(ui::VarnelTheme::color(ui::NamedColor::VAccentText, scheme),
                          ui::VarnelTheme::color(ui::NamedColor::VAccentSoft, scheme)),
                4.5)
                << "chip " << chip->text().toStdString() << " in scheme " << int(scheme);
        }
    }

    QWidget m_host;
};

class PracticeViewScreens : public PracticeViewFixture
{
protected:
    void SetUp() override
    {
        addConnection(true);
        openConversation();
    }

    // The view is owned by the host from here on.
    ai::summaries::views::PracticeView *make(PracticeSet set)
    {
        return new ai::summaries::views::PracticeView(std::move(set), messageID(), &store(), {});
    }
};

// The blocks share one conversation and message, so what one view records under q2 is what the
// next view would load.
TEST_F(PracticeViewScreens, PracticeStates)
{
    PracticeSet set
        = practiceSet({choiceItem(QStringLiteral("q1"), 2, QStringLiteral("Think of how evenly it splits.")),
            shortItem(QStringLiteral("q2"))});

    {
        auto *practice = make(set);
        Host host(practice);
        practice->revealHint();
        // Option 1 is a wrong one, since the correct index is 2; that gives the second picture its
        // verdict.
        practice->choose(1);
        host.shoot(QStringLiteral("practice-unchecked"));
        practice->check();
        host.shoot(QStringLiteral("practice-checked-wrong"));
        practice->goNext();
        practice->findChild<QPlainTextEdit *>(QStringLiteral("practice-answer"))
            ->setPlainText(QStringLiteral("Because it looks at one half only."));
        // The reply has to be scripted before check(), which starts the request. It begins with
        // "Partly correct", so it counts as not correct.
        provider.script({aitest::eventStream(
            aitest::chatStream({"Partly correct. The range is halved at each step, which is why it takes about "
                                "log n steps; say so explicitly."}))});
        practice->check();
        ASSERT_TRUE(QTest::qWaitFor([practice] { return !practice->isMarking(); }, 20'000));
        host.shoot(QStringLiteral("practice-marked-short-answer"));
    }
    {
        // A blank attempt replaces the marked one left by the block above; otherwise the new view
        // would open q2 already checked, with its verdict.
        store().recordPracticeAttempt({}, messageID(), QStringLiteral("q2"));
        auto *practice = make(set);
        Host host(practice);
        practice->goNext();
        practice->showAnswer();
        host.shoot(QStringLiteral("practice-shown-answer"));
    }
    {
        // A marking that failed: unchecked, the answer kept, the reason in warning ink.
        store().recordPracticeAttempt({}, messageID(), QStringLiteral("q2"));
        provider.script({server.status(401, R"({"error":{"message":"bad key"}})", {}, "application/json")});
        auto *practice = make(set);
        Host host(practice);
        practice->goNext();
        // The text is set after goNext(), because a move empties the typed answer.
        practice->findChild<QPlainTextEdit *>(QStringLiteral("practice-answer"))
            ->setPlainText(QStringLiteral("It halves."));
        practice->check();
        ASSERT_TRUE(QTest::qWaitFor([practice] { return !practice->isMarking(); }, 20'000));
        host.shoot(QStringLiteral("practice-marking-failed"));
    }
}

TEST_F(PracticeViewScreens, FlashcardSides)
{
    Flashcards deck;
    // The first card has formulas on both sides and two citations; the second has none, given as
    // nullopt.
    deck.cards = {{QStringLiteral("What does $\\sum_{i=1}^{n} i$ equal?"),
                      QStringLiteral("$\\frac{n(n+1)}{2}$, Gauss's pairing of the first and last terms [p3]."),
                      QStringList {QStringLiteral("p3"), QStringLiteral("p5-7")}},
        {QStringLiteral("Pivot"), QStringLiteral("The element a partition is built around."), std::nullopt}};
    auto *cards = new FlashcardsView(deck, {});
    Host host(cards);
    host.shoot(QStringLiteral("flashcards-front"));
    cards->turn();
    // Turning takes time, and a picture taken before it ends would show neither side properly.
    ASSERT_TRUE(QTest::qWaitFor([cards] { return !cards->isTurning(); }, 5'000));
    host.shoot(QStringLiteral("flashcards-back"));
}

} // namespace
