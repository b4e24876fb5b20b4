/*
 * Shows a flashcard deck one card at a time and lets the learner turn and page through it. The
 * constructor builds the fixed widgets once; the index and the flipped flag are the state, and
 * turn, goPrevious and goNext change them and then call refresh, which brings the widgets into
 * line. The turning fade is laid on afterwards and affects only how the new side appears, not what
 * is shown.
 */
#include "FlashcardsView.h"

#include "CitationChip.h"
#include "FlashcardButton.h"
#include "rendering/views/InlineText.h"
#include "ui/MotionPreference.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolButton.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include <algorithm>

namespace ai::summaries::views {

using practice::Flashcards;

namespace {

constexpr int cardNavigationFrame = 44;
constexpr int turnMilliseconds = 300;

} // namespace

FlashcardsView::FlashcardsView(Flashcards cards, CitationOpener openCitation, QWidget *parent)
    : QWidget(parent), m_cards(std::move(cards)), m_openCitation(std::move(openCitation))
{
    // currentCard has no card to return for an empty deck, and refresh below asks for one at once.
    Q_ASSERT(!m_cards.cards.isEmpty());
    setObjectName(QStringLiteral("flashcards-view"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    m_counter = new ui::ClampedText({}, this);
    m_counter->setObjectName(QStringLiteral("flashcards-counter"));
    m_counter->setFont(ui::VarnelTheme::font(13, QFont::DemiBold));
    m_counter->setColor(ui::NamedColor::VInkSecondary);
    stack->addWidget(m_counter);

    m_card = new FlashcardButton(this);
    m_card->setObjectName(QStringLiteral("flashcards-card"));
    m_card->setAccessibleDescription(tr("Click to turn the card"));
    connect(m_card, &QAbstractButton::clicked, this, &FlashcardsView::turn);
    auto *content = new QWidget(m_card);
    // Mouse events pass through the content and its children to the card, so a click on the text
    // still turns it.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(14, 14, 14, 14);
    cardLayout->addWidget(content);
    // The stretch takes the spare height of a tall card and keeps the content at the top.
    cardLayout->addStretch(1);
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    m_side = new ui::ClampedText({}, content);
    m_side->setObjectName(QStringLiteral("flashcards-side"));
    m_side->setFont(ui::VarnelTheme::font(12, QFont::DemiBold));
    // Tertiary ink reads below 4.5:1 on the card's plate; the secondary one is the lightest that holds.
    m_side->setColor(ui::NamedColor::VInkSecondary);
    inner->addWidget(m_side);
    m_textSlot = new QVBoxLayout;
    m_textSlot->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(m_textSlot);
    // The effect sits on the content, not on the card, so the plate and its focus ring stay steady
    // while the text fades in.
    m_fade = new QGraphicsOpacityEffect(content);
    m_fade->setEnabled(false);
    content->setGraphicsEffect(m_fade);
    m_turning = new QPropertyAnimation(m_fade, "opacity", this);
    m_turning->setDuration(turnMilliseconds);
    m_turning->setStartValue(0.0);
    m_turning->setEndValue(1.0);
    m_turning->setEasingCurve(QEasingCurve::OutCubic);
    // Drawing through the effect costs a pass per frame; it is on only while the card turns.
    connect(m_turning, &QPropertyAnimation::finished, m_fade, [this] { m_fade->setEnabled(false); });
    stack->addWidget(m_card);

    auto *navigation = new QHBoxLayout;
    // A bar button: dimmed while disabled, its label the accessible name.
    m_previous = new ui::SymbolButton(ui::SymbolButton::Content::SymbolOnly, QStringLiteral("chevron.left"),
        tr("Previous card"), ui::NamedColor::VAccentText, this);
    m_previous->setSquareFrame(cardNavigationFrame);
    m_previous->setObjectName(QStringLiteral("flashcards-previous"));
    connect(m_previous, &QAbstractButton::clicked, this, &FlashcardsView::goPrevious);
    navigation->addWidget(m_previous);
    // Equal stretches on both sides of the chips hold them in the middle, between the chevrons.
    navigation->addStretch(1);
    m_chips = new QHBoxLayout;
    navigation->addLayout(m_chips);
    navigation->addStretch(1);
    m_next = new ui::SymbolButton(ui::SymbolButton::Content::SymbolOnly, QStringLiteral("chevron.right"),
        tr("Next card"), ui::NamedColor::VAccentText, this);
    m_next->setSquareFrame(cardNavigationFrame);
    m_next->setObjectName(QStringLiteral("flashcards-next"));
    connect(m_next, &QAbstractButton::clicked, this, &FlashcardsView::goNext);
    navigation->addWidget(m_next);
    stack->addLayout(navigation);

    // Fills the still empty labels and sets the chevrons; it must come last because it uses the
    // widgets created above.
    refresh();
}

const Flashcards::Card &FlashcardsView::currentCard() const
{
    // The moves already keep the index in range; the clamp is a second guard against reading past
    // the end.
    return m_cards.cards.at(std::min<qsizetype>(m_index, m_cards.cards.size() - 1));
}

bool FlashcardsView::isTurning() const
{
    return m_turning->state() == QAbstractAnimation::Running;
}

// The text changes sides at once and then fades in from transparent; there is no fade-out of the
// old side. With reduced motion the method ends after the change, so no fade starts.
void FlashcardsView::turn()
{
    m_flipped = !m_flipped;
    refresh();
    if (ui::reduceMotion())
        return;
    m_fade->setEnabled(true);
    // Starting a running animation does nothing, so a second click in mid-fade needs the stop to
    // begin again from zero. Stopping early doesn't emit finished, so the effect stays on for the
    // restart.
    m_turning->stop();
    m_turning->start();
}

void FlashcardsView::goPrevious()
{
    // At the first card the index stays 0, but the card still returns to its front.
    m_index = std::max(m_index - 1, 0);
    m_flipped = false;
    refresh();
}

void FlashcardsView::goNext()
{
    // With five cards, index 4 gives min(5, 4) = 4, so the last card stays put and turns front up.
    m_index = std::min(m_index + 1, int(m_cards.cards.size()) - 1);
    m_flipped = false;
    refresh();
}

// Rebuilds what depends on the index and the flipped flag. Call it after changing either, or the
// counter, text, chips and chevrons fall out of step.
void FlashcardsView::refresh()
{
    const Flashcards::Card &card = currentCard();
    m_counter->setText(tr("Card %1 of %2").arg(m_index + 1).arg(m_cards.cards.size()));
    m_side->setText(m_flipped ? tr("Answer") : tr("Prompt"));
    // The spoken name is the text of the side now up, so it has to change on a turn as well as on
    // a move.
    m_card->setAccessibleName(m_flipped ? card.back : card.front);

    // Null on the first call, which delete accepts. Later, deleting the widget also takes it out
    // of the slot's layout.
    delete m_text;
    // The parent is the content widget that holds the side label, so the text is covered by the
    // fade and by the mouse pass-through set there.
    auto *text = new rendering::InlineText(m_flipped ? card.back : card.front, ui::TextStyle::Body,
        m_flipped ? QFont::Normal : QFont::DemiBold, ui::NamedColor::VInk, m_side->parentWidget());
    text->setObjectName(QStringLiteral("flashcards-text"));
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text = text;
    m_textSlot->addWidget(m_text);

    // takeAt gives null once the row is empty, which ends the loop. A layout item doesn't own its
    // widget, so both are deleted.
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A card without citations is treated as one with an empty list and gets no chips.
    for (const QString &marker : card.citations.value_or(QStringList())) {
        auto *chip = new CitationChip(marker, this);
        chip->setObjectName(QStringLiteral("flashcards-citation"));
        connect(chip, &CitationChip::opened, this, [this](const QString &opened) {
            // The opener may be empty, and calling an empty std::function throws.
            if (m_openCitation)
                m_openCitation(opened);
        });
        m_chips->addWidget(chip);
    }
    m_previous->setEnabled(m_index > 0);
    // On the last of five cards 4 + 1 < 5 is false, so the chevron dims; a deck of one card has
    // both dimmed.
    m_next->setEnabled(m_index + 1 < m_cards.cards.size());
}

} // namespace ai::summaries::views
