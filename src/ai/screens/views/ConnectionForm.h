#pragma once

// ConnectionForm: the sheet page on which the learner edits one AI connection. It draws a
// ConnectionFormModel and forwards what the learner does to it; every decision (what is shown,
// what a control stores, validation, saving, testing) is the model's. The page has its own bar:
// an optional Back, Cancel, the title and Save, over a scrolling column of sections: identity and
// endpoint, "API key", "Model", the collapsible "Advanced" group, the test, and for a saved
// connection "Make default" and "Delete connection".
//
// Keyboard: Escape is Cancel; Return clicks the focused button and never saves from a text field.
// Identifiers: "ai-connection-form" on the page, "ai-connection-..." on its controls.
//
// Thread: GUI thread. Ownership: the page owns its model; the services must outlive the page.
// Signals: finished once the form is done (Cancel, a successful save, a confirmed delete), which
// closes the whole sheet; it comes from the event loop, so the holder may delete the form in it; titleChanged while the
// title follows the name; backRequested for Back.

#include "ai/foundation/AIConnection.h"
#include "ai/services/AIServices.h"

#include <QString>
#include <QWidget>

namespace ui {
class SymbolButton;
} // namespace ui

namespace ai::screens {

class ConnectionFormModel;
class ConnectionFormIdentity;
class ConnectionFormKey;
class ConnectionFormModels;
class ConnectionFormAdvanced;
class ConnectionFormTestSection;
class SheetBar;

class ConnectionForm : public QWidget
{
    Q_OBJECT
public:
    enum class Draft { New, Saved };

    ConnectionForm(ai::AIServices &services, ai::AIConnection draft, Draft kind, QWidget *parent = nullptr);
    ~ConnectionForm() override;

    const ai::AIConnection &draft() const;
    bool isNew() const;
    // "New connection", or the draft's name as typed.
    QString title() const;
    // When pushed above the preset picker.
    void showBackButton();

    ConnectionFormModel &model() const { return *m_model; }

Q_SIGNALS:
    void finished();
    void titleChanged(const QString &title);
    void backRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makeBar();
    QWidget *makeManageSection(QWidget *parent);
    void refresh();
    void showDialogs();

    ConnectionFormModel *m_model;
    ui::SymbolButton *m_back = nullptr;
    SheetBar *m_bar = nullptr;
    QString m_shownTitle;
    ConnectionFormIdentity *m_identity = nullptr;
    ConnectionFormKey *m_key = nullptr;
    ConnectionFormModels *m_models = nullptr;
    ConnectionFormAdvanced *m_advanced = nullptr;
    ConnectionFormTestSection *m_test = nullptr;
    QWidget *m_manage = nullptr;
    bool m_confirming = false;
    bool m_alerting = false;
};

} // namespace ai::screens
