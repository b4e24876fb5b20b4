#pragma once

// NoConnectionCard: what the Ask-AI panel shows in place of the conversation while the learner has
// no AI connection: the invitation to use their own provider account, what it costs and what is
// sent, and "Add an AI connection" ("ai-add-connection"), which opens the editor's provider picker.
// Thread: GUI thread. Signals: addRequested() from the button.

#include <QWidget>

namespace ai::panel {

class NoConnectionCard : public QWidget
{
    Q_OBJECT
public:
    explicit NoConnectionCard(QWidget *parent = nullptr);

Q_SIGNALS:
    void addRequested();
};

} // namespace ai::panel
