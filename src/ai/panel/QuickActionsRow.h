#pragma once

// QuickActionsRow: the one-tap questions of the Ask-AI panel, as capsule chips in a horizontally
// scrolling row. For a PDF: "Summarise slide", "Explain selection" (while the viewer has a
// selection) or "Explain slide", "Explain figure", the Practice menu, "Summarise pages…",
// "Summarise deck…" and the Translate menu; then "Worked example" once the conversation holds an
// answer with text; then whatever the panel adds at the end (the "Add source" menu).
// Chip buttons follow the send rule; the two menu chips stay enabled (they only open their menus)
// while their items follow it. A chip reached with Tab scrolls into view.
// Thread: GUI thread. Signals: requested(action) for an action that goes straight to submit;
// explainFigureRequested() (the panel checks the model first), rangeRequested(),
// deckPlanRequested() for the actions that open sheets.

#include "ai/panel/QuickActionRequest.h"
#include "study/viewer/StudySelection.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QMenu;
class QScrollArea;

namespace ai::panel {

class PanelButton;

class QuickActionsRow : public QWidget
{
    Q_OBJECT
public:
    struct State
    {
        bool isPDF = true;
        std::optional<study::StudySelection> selection;
        bool hasAnswerWithText = false;
        bool canSend = true;
    };

    explicit QuickActionsRow(QWidget *parent = nullptr);

    void setState(const State &state);
    // A widget after the chips (the "Add source" menu); ownership passes to the row.
    void setTrailing(QWidget *widget);
    QMenu *practiceMenu() const { return m_practiceMenu; }
    QMenu *translateMenu() const { return m_translateMenu; }

Q_SIGNALS:
    void requested(const ai::panel::QuickActionRequest &request);
    void explainFigureRequested();
    void rangeRequested();
    void deckPlanRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PanelButton *addChip(const QString &title, const QString &symbol, const QString &name);
    void rebuild();

    State m_state;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QHBoxLayout *m_row;
    QWidget *m_trailing = nullptr;
    QMenu *m_practiceMenu;
    QMenu *m_translateMenu;
    QList<QWidget *> m_chips;
};

} // namespace ai::panel
