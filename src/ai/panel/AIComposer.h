#pragma once

// AIComposer: the bottom rows of the Ask-AI panel below the source tray and the quick actions:
// the error line, the offline banner, the question field with Send (or Stop while an answer is in
// flight) and the model tier row. It keeps no state of its own beyond the typed text: the panel
// gives it the send conditions, the error text, the component type and the tier each time they
// change, and acts on its signals. The panel may place its own rows (toast, tray, quick actions)
// on top with setTopRows, in that order.
//
// Send ("ai-send") is enabled only for a question that is not blank and while canSend holds; Stop
// ("ai-stop") is never disabled. Return in the field adds a line: only the Send button sends.
// The tier picker ("ai-tier-picker") shows only for a connection with a distinct complex model;
// otherwise the everyday model's name ("ai-model-name"); nothing without a connection.
//
// Thread: GUI thread. Signals: questionChanged(text) on every edit; sendRequested(question, as
// typed) from Send; stopRequested() from Stop; tierChosen(tier) when the learner picks a tier.

#include "ai/panel/ComposerRules.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace ui {
class ClampedText;
}

namespace ai::panel {

class PanelButton;
class QuestionField;
class SegmentedPicker;
class SymbolNote;

class AIComposer : public QWidget
{
    Q_OBJECT
public:
    struct State
    {
        SendConditions send;
        bool componentIsPDF = true;
        std::optional<QString> errorText;
        AIModelTier tier = AIModelTier::everyday;
    };

    explicit AIComposer(QWidget *parent = nullptr);

    void setState(const State &state);
    const State &state() const { return m_state; }
    QString question() const;
    void setQuestion(const QString &question);
    // Gives the field the keyboard focus, or takes it away (after a question was handed over).
    void focusQuestion();
    void releaseFocus();
    // Rows above the error line, top to bottom; any may be null. Ownership passes to the composer.
    void setTopRows(QWidget *toast, QWidget *tray, QWidget *quickActions);

Q_SIGNALS:
    void questionChanged(const QString &question);
    void sendRequested(const QString &question);
    void stopRequested();
    void tierChosen(ai::AIModelTier tier);

private:
    void refresh();
    void refreshSendEnabled();

    State m_state;
    QVBoxLayout *m_column;
    ui::ClampedText *m_error;
    SymbolNote *m_offline;
    QuestionField *m_field;
    PanelButton *m_send;
    PanelButton *m_stop;
    SegmentedPicker *m_tiers;
    ui::ClampedText *m_modelName;
};

} // namespace ai::panel
