#pragma once

// FlashcardsView: a generated flashcard deck inside the AI message that holds it, one card at a
// time. A click on the card turns it (front "Prompt", back "Answer"), with a short eased fade of
// its content unless the learner asked for reduced motion; the chevrons move to the neighbouring
// card, front up; the current card's source markers are chips. Nothing is saved: a new view starts
// at the first card.
// Thread: GUI thread. A chip calls `openCitation` with its bare marker.

#include "ai/practice/Flashcards.h"

#include <QWidget>

#include <functional>

class QBoxLayout;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QPropertyAnimation;

namespace ui {
class ClampedText;
class SymbolButton;
} // namespace ui

namespace ai::summaries::views {

class FlashcardButton;

class FlashcardsView : public QWidget
{
    Q_OBJECT
public:
    using CitationOpener = std::function<void(const QString &marker)>;

    // `cards` holds at least one card.
    FlashcardsView(practice::Flashcards cards, CitationOpener openCitation, QWidget *parent = nullptr);

    int index() const { return m_index; }
    bool isFlipped() const { return m_flipped; }
    // Whether the turning fade still runs.
    bool isTurning() const;

    void turn();
    void goPrevious();
    void goNext();

private:
    const practice::Flashcards::Card &currentCard() const;
    void refresh();

    practice::Flashcards m_cards;
    CitationOpener m_openCitation;
    int m_index = 0;
    bool m_flipped = false;

    ui::ClampedText *m_counter;
    FlashcardButton *m_card;
    ui::ClampedText *m_side;
    QBoxLayout *m_textSlot;
    QWidget *m_text = nullptr;
    QGraphicsOpacityEffect *m_fade;
    QPropertyAnimation *m_turning;
    ui::SymbolButton *m_previous;
    QHBoxLayout *m_chips;
    ui::SymbolButton *m_next;
};

} // namespace ai::summaries::views
