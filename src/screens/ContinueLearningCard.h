#pragma once

// ContinueLearningCard: the Home page's resume card on the brand gradient: "CONTINUE LEARNING",
// the Lernit's title, the kind's symbol with the resume line ("Resume on page 3 of 12", "Resume at
// 1:02:05"), a progress bar when the position knows how far the learner came, and the "Resume"
// strip. One element for assistive technologies: "Continue learning: <title>. <resume line>". No
// action of its own: the screen connects clicked(). update() takes a newer state of the same
// position without rebuilding the card.
// Thread: GUI thread.

#include "catalogue/Lernit.h"
#include "learning/ComponentLearningPosition.h"
#include "ui/views/CardButton.h"

namespace ui {
class ClampedText;
class LinearProgressBar;
class SymbolView;
} // namespace ui

namespace screens {

class ContinueLearningCard : public ui::CardButton
{
    Q_OBJECT
public:
    ContinueLearningCard(const learning::ComponentLearningPosition &position, const catalogue::Lernit &lernit,
        QWidget *parent = nullptr);

    const learning::ComponentLearningPosition &position() const { return m_position; }
    const catalogue::Lernit &lernit() const { return m_lernit; }
    QString resumeText() const;
    // The progress bar's value ("45 percent"), empty without a bar.
    QString progressAccessibleValue() const;

    void setPosition(const learning::ComponentLearningPosition &position);

private:
    void apply();

    learning::ComponentLearningPosition m_position;
    catalogue::Lernit m_lernit;
    ui::SymbolView *m_symbol = nullptr;
    ui::ClampedText *m_resume = nullptr;
    QWidget *m_barSlot = nullptr;
    ui::LinearProgressBar *m_bar = nullptr;
};

} // namespace screens
