#pragma once

// AIConnectionsView: "AI Connections", the current account's connections, one row each with the
// default mark, the name, the model and a one-line status, and the actions to add, edit,
// duplicate, delete and make default. Sections, top to bottom: the note on who pays; the store's
// persistence error; why keys are held only in memory; the rows with "Add connection" and the
// note on where keys live; the last failure of an action of this screen.
//
// Actions: a click, Return or "Edit" opens the editor on the row; "Duplicate" saves a copy and
// opens the editor on it; "Make default" sets and writes the default; the Delete key or "Delete"
// only asks (house confirmation) and "Delete connection and key" removes the connection with its
// keyring items. The actions sit in the row's context menu (right click or the menu key). A
// failed duplicate, and a delete or default the store could not write, show the store's sentence
// in the last section (the change the store made in memory stays).
//
// The screen owns no data: rows follow the store at once. A redraw reads the rows' texts made
// once per store change and the vault's in-memory reason, never the keyring.
//
// Identifiers: "ai-connections-view", the list "ai-connections-list" (rows carry
// "ai-connection-row-<name>" in ConnectionListModel::IdentifierRole), "ai-connections-add",
// "ai-connections-persistence-error", "ai-connections-memory-reason", "ai-connections-error",
// the menu "ai-connection-menu" with "ai-connection-edit", "-duplicate", "-make-default",
// "-delete", the confirmation "ai-connection-delete-confirmation".
// Thread: GUI thread. Ownership: the services are borrowed and outlive the screen; the editor
// sheet and the confirmation are window-modal over the screen's window.

#include "AIConnectionEditor.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

class QListView;
class QMenu;

namespace ui {
class ClampedText;
class SymbolLabel;
} // namespace ui

namespace ai {
class AIServices;
} // namespace ai

namespace ai::screens {

class ConnectionListModel;

class AIConnectionsView : public QWidget
{
    Q_OBJECT
public:
    enum class Bar {
        Page, // pushed onto a stack: a bar with the back link and the title
        None, // inside the editor, whose page draws the bar
    };

    AIConnectionsView(AIServices &services, Bar bar, QWidget *parent = nullptr);
    ~AIConnectionsView() override;

    static QString title();
    static QString payNote();
    static QString keysNote();

    QListView *list() const { return m_list; }
    ConnectionListModel *model() const { return m_model; }
    // The editor sheet shown now, if any.
    AIConnectionEditor *editor() const { return m_editor; }
    // The last failure shown in the last section; empty while none.
    QString errorText() const { return m_errorText; }

    // The row actions, by connection id.
    void edit(const QUuid &id);
    void duplicate(const QUuid &id);
    void makeDefault(const QUuid &id);
    void askToDelete(const QUuid &id);
    void add();
    // The context menu of a row (built on demand, shown by the caller or a right click).
    QMenu *makeMenu(const QUuid &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openEditor(const AIConnectionEditorTarget &target);
    void showStoreState();
    void setErrorText(const QString &text);
    std::optional<QUuid> currentID() const;
    void showMenuAt(const QPoint &listPoint);

    AIServices &m_services;
    ConnectionListModel *m_model;
    QListView *m_list;
    ui::SymbolLabel *m_persistenceError = nullptr;
    QWidget *m_persistenceSection;
    QWidget *m_memorySection;
    ui::SymbolLabel *m_memoryReason = nullptr;
    QWidget *m_errorSection;
    ui::ClampedText *m_error;
    QString m_errorText;
    int m_laidOutRows = -1;
    std::optional<QUuid> m_currentBeforeReset;
    QPointer<AIConnectionEditor> m_editor;
    QPointer<QWidget> m_confirmation;
};

} // namespace ai::screens
