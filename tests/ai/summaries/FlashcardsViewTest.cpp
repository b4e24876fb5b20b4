// The flashcards view: turning a card, moving between cards (always front up) and the chips of
// each card.

#include "ai/summaries/views/FlashcardsView.h"

#include "ai/summaries/views/CitationChip.h"
#include "rendering/views/InlineText.h"
#include "ui/views/ClampedText.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using ai::practice::Flashcards;
using ai::summaries::views::CitationChip;
using ai::summaries::views::FlashcardsView;

namespace {

// Returns the first `count` cards; mid() stops at the end of the list, so more than three still
// gives three. The cards differ in their sources: the first has a page and a page range, the
// second none, the third a single page.
Flashcards deck(int count)
{
    Flashcards result;
    const QList<Flashcards::Card> cards {
        {QStringLiteral("What does $\\sum_{i=1}^{n} i$ equal?"), QStringLiteral("$\\frac{n(n+1)}{2}$ [p3]"),
            QStringList {QStringLiteral("p3"), QStringLiteral("p5-7")}},
        {QStringLiteral("Pivot"), QStringLiteral("The element a partition is built around."), std::nullopt},
        {QStringLiteral("Stable sort"), QStringLiteral("Keeps equal keys in order."),
            QStringList {QStringLiteral("p9")}},
    };
    result.cards = cards.mid(0, count);
    return result;
}

class FlashcardsViewTest : public ::testing::Test
{
protected:
    // Replaces any earlier view and handles pending events, so that sizes such as the card's
    // height can be checked right away. Markers of pressed chips collect in `opened`.
    FlashcardsView &show(int count)
    {
        view = std::make_unique<FlashcardsView>(deck(count), [this](const QString &marker) { opened.append(marker); });
        view->resize(420, 400);
        view->show();
        QApplication::processEvents();
        return *view;
    }
    QString counter() const { return view->findChild<ui::ClampedText *>(QStringLiteral("flashcards-counter"))->text(); }
    QString side() const { return view->findChild<ui::ClampedText *>(QStringLiteral("flashcards-side"))->text(); }
    rendering::InlineText *text() const
    {
        return view->findChild<rendering::InlineText *>(QStringLiteral("flashcards-text"));
    }
    QAbstractButton *button(const char *name) const
    {
        return view->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }
    QStringList chips() const
    {
        QStringList titles;
        for (CitationChip *chip : view->findChildren<CitationChip *>())
            titles.append(chip->text());
        return titles;
    }

    std::unique_ptr<FlashcardsView> view;
    QStringList opened;
};

TEST_F(FlashcardsViewTest, ACardTurnsAndEveryMoveShowsTheFront)
{
    show(3);
    EXPECT_EQ(counter(), QStringLiteral("Card 1 of 3"));
    EXPECT_EQ(side(), QStringLiteral("Prompt"));
    EXPECT_EQ(text()->text(), deck(1).cards.first().front);
    EXPECT_EQ(text()->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(text()->drawsFormulas());
    EXPECT_GE(button("flashcards-card")->height(), 110);
    EXPECT_FALSE(button("flashcards-previous")->isEnabled());

    button("flashcards-card")->click();
    EXPECT_TRUE(view->isFlipped());
    EXPECT_EQ(side(), QStringLiteral("Answer"));
    // The back holds the raw marker [p3]; the readable text must show it as a page reference
    // instead.
    EXPECT_EQ(text()->readableText().contains(u"(p. 3)"), true);
    EXPECT_EQ(text()->font().weight(), QFont::Normal);
    // The side and the flipped state are checked right after the click, before the turn has ended.
    // The wait then lets the first move start from a card at rest.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !view->isTurning(); }, 5'000));

    button("flashcards-next")->click();
    EXPECT_EQ(counter(), QStringLiteral("Card 2 of 3"));
    EXPECT_EQ(side(), QStringLiteral("Prompt"));
    EXPECT_EQ(text()->text(), QStringLiteral("Pivot"));
    EXPECT_TRUE(chips().isEmpty());
    // Leaves the second card on its answer, so the step back proves that a move resets the side
    // and does not carry it over.
    button("flashcards-card")->click();
    button("flashcards-previous")->click();
    EXPECT_EQ(view->index(), 0);
    EXPECT_FALSE(view->isFlipped());
    EXPECT_EQ(side(), QStringLiteral("Prompt"));

    button("flashcards-next")->click();
    button("flashcards-next")->click();
    EXPECT_EQ(counter(), QStringLiteral("Card 3 of 3"));
    EXPECT_FALSE(button("flashcards-next")->isEnabled());
    // A disabled button ignores click(), so the limit is tested by calling the view directly: on
    // the last of three cards the index has to stay 2.
    view->goNext();
    EXPECT_EQ(view->index(), 2);
    EXPECT_EQ(chips(), QStringList({QStringLiteral("(p. 9)")}));
}

TEST_F(FlashcardsViewTest, ChipsReadTheMarkerAndOpenIt)
{
    show(1);
    EXPECT_FALSE(button("flashcards-previous")->isEnabled());
    EXPECT_FALSE(button("flashcards-next")->isEnabled());
    EXPECT_EQ(button("flashcards-previous")->accessibleName(), QStringLiteral("Previous card"));
    EXPECT_EQ(button("flashcards-next")->accessibleName(), QStringLiteral("Next card"));
    EXPECT_EQ(chips(), QStringList({QStringLiteral("(p. 3)"), QStringLiteral("(pp. 5\u20137)")}));
    for (CitationChip *chip : view->findChildren<CitationChip *>())
        chip->click();
    EXPECT_EQ(opened, QStringList({QStringLiteral("p3"), QStringLiteral("p5-7")}));
    // The second click comes without waiting for the first turn to end, and the card must still
    // finish on its prompt.
    button("flashcards-card")->click();
    button("flashcards-card")->click();
    EXPECT_EQ(side(), QStringLiteral("Prompt"));
}

} // namespace
