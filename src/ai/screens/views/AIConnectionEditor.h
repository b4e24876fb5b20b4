#pragma once

// AIConnectionEditor: the one sheet through which the learner adds a connection, edits one or
// looks at the list of connections. What it opens on is its target, fixed for its life:
// - list: the connections list under a bar with "Done";
// - new with a preset the catalogue knows: the form on a new draft made from that preset;
// - new without one (or with an unknown id): the preset picker; a chosen row pushes the form on
//   that row's draft, and the form's Back drops the form and its draft again;
// - edit: the form on a copy of the stored connection, or "This connection no longer exists." when
//   the store has none with that id.
// Every way out of a form (cancel, save, delete) and the picker's "Cancel" close the whole sheet;
// so does Escape. The editor itself stores nothing: only the form saves.
//
// Identifiers: "ai-connection-editor", its page stack "ai-connection-editor-pages", the missing
// text "ai-connection-missing", the list page's "ai-connection-editor-list-done".
// Thread: GUI thread. Ownership: the services are borrowed and outlive the sheet; the sheet is
// window-modal over its presenter, opened with open(), and deletes itself once closed.

#include "ai/screens/AIConnectionEditorTarget.h"

#include <QDialog>

class QStackedWidget;

namespace ai {
struct AIConnection;
class AIServices;
} // namespace ai

namespace ai::screens {

class AIConnectionEditor : public QDialog
{
    Q_OBJECT
public:
    AIConnectionEditor(AIServices &services, AIConnectionEditorTarget target, QWidget *presenter);

    // Makes the sheet over `presenter` and opens it.
    static AIConnectionEditor *present(AIServices &services, AIConnectionEditorTarget target, QWidget *presenter);

    const AIConnectionEditorTarget &target() const { return m_target; }
    QStackedWidget *pages() const { return m_pages; }
    // The page shown: the picker, a form, the list page or the missing text.
    QWidget *currentPage() const;

    static QString missingText();

private:
    QWidget *makeListPage();
    QWidget *makeMissingPage();
    QWidget *makePicker();
    void showForm(const AIConnection &draft, bool isNew, bool abovePicker);
    void push(QWidget *page);
    void popForm(QWidget *form);
    void followTitle();

    AIServices &m_services;
    AIConnectionEditorTarget m_target;
    QStackedWidget *m_pages;
};

} // namespace ai::screens
