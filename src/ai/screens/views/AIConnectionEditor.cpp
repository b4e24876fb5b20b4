/*
 * Builds the sheet as a stack of pages and picks the first one from the target's kind in the
 * constructor. Pages enter through push, which makes them current; the stack's change signal then
 * runs followTitle, which copies the page's window title to the sheet. Going back exists only for
 * a form opened above the picker, through popForm, while the other exits end in accept or reject.
 */
#include "AIConnectionEditor.h"

#include "AIConnectionsView.h"
#include "ConnectionForm.h"
#include "PresetPicker.h"
#include "SheetBar.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/services/AIServices.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/RoundedSurface.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QStackedWidget>

namespace ai::screens {

using ui::NamedColor;
using ui::VarnelTheme;

AIConnectionEditor::AIConnectionEditor(AIServices &services, AIConnectionEditorTarget target, QWidget *presenter)
    : QDialog(presenter), m_services(services), m_target(std::move(target))
{
    setObjectName(QStringLiteral("ai-connection-editor"));
    // The dialog destroys itself after closing, so whoever keeps a pointer to it needs one that
    // notices.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("ai-connection-editor-pages"));
    layout->addWidget(m_pages);
    // Connected before the first push: the first page added to an empty stack becomes current at
    // once, and its title would otherwise be missed.
    connect(m_pages, &QStackedWidget::currentChanged, this, &AIConnectionEditor::followTitle);

    switch (m_target.kind()) {
    case AIConnectionEditorTarget::Kind::List:
        push(makeListPage());
        break;
    case AIConnectionEditorTarget::Kind::Edit:
        // The target holds only an id, so the connection may have been deleted since the target
        // was made.
        if (const auto stored = m_services.connections().connection(m_target.connectionID()))
            showForm(*stored, false, false);
        else
            push(makeMissingPage());
        break;
    case AIConnectionEditorTarget::Kind::New: {
        // A target without a preset id and one whose id the catalogue does not know both end up as
        // nullopt, and so at the picker.
        const auto preset = m_target.presetID() ? m_services.catalogue().preset(*m_target.presetID()) : std::nullopt;
        if (preset)
            showForm(m_services.connections().makeConnection(*preset, std::nullopt), true, false);
        else
            push(makePicker());
        break;
    }
    }
    resize(620, 720);
}

AIConnectionEditor *AIConnectionEditor::present(
    AIServices &services, AIConnectionEditorTarget target, QWidget *presenter)
{
    // open() returns at once, so the caller gets the pointer while the sheet is still showing.
    auto *editor = new AIConnectionEditor(services, std::move(target), presenter);
    editor->open();
    return editor;
}

QWidget *AIConnectionEditor::currentPage() const
{
    return m_pages->currentWidget();
}

QString AIConnectionEditor::missingText()
{
    return tr("This connection no longer exists.");
}

// The page is made without a parent; adding it to the stack in push gives it one, and with it an
// owner.
QWidget *AIConnectionEditor::makeListPage()
{
    auto *page = new ui::RoundedSurface(NamedColor::VCanvas, 0);
    page->setObjectName(QStringLiteral("ai-connection-editor-list"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new SheetBar(AIConnectionsView::title(), QStringLiteral("ai-connection-editor-list"), page);
    QPushButton *done = bar->addTrailing(tr("&Done"), QStringLiteral("done"));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(bar);
    // Shown without its own page bar, since the sheet bar above already carries the title.
    layout->addWidget(new AIConnectionsView(m_services, AIConnectionsView::Bar::None, page), 1);
    page->setWindowTitle(AIConnectionsView::title());
    return page;
}

QWidget *AIConnectionEditor::makeMissingPage()
{
    auto *page = new ui::RoundedSurface(NamedColor::VCanvas, 0);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 40, 24, 24);
    ui::ClampedText *text
        = ui::makeText(missingText(), VarnelTheme::font(ui::TextStyle::Body), NamedColor::VInkSecondary, page);
    text->setObjectName(QStringLiteral("ai-connection-missing"));
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    return page;
}

QWidget *AIConnectionEditor::makePicker()
{
    auto *picker = new PresetPicker(m_services.catalogue(), m_services.connections());
    picker->setWindowTitle(PresetPicker::title());
    connect(picker, &PresetPicker::cancelled, this, &QDialog::reject);
    connect(
        picker, &PresetPicker::presetChosen, this, [this](const AIConnection &draft) { showForm(draft, true, true); });
    return picker;
}

// The flags are separate because a new draft does not imply a picker beneath it: a target with a
// known preset opens its form as the first page, which has nothing to go back to.
void AIConnectionEditor::showForm(const AIConnection &draft, bool isNew, bool abovePicker)
{
    auto *form
        = new ConnectionForm(m_services, draft, isNew ? ConnectionForm::Draft::New : ConnectionForm::Draft::Saved);
    form->setWindowTitle(form->title());
    connect(form, &ConnectionForm::finished, this, &QDialog::accept);
    // A new title does not change the current page, so the stack sends no signal and followTitle
    // has to be called here.
    connect(form, &ConnectionForm::titleChanged, this, [this, form](const QString &title) {
        form->setWindowTitle(title);
        followTitle();
    });
    if (abovePicker) {
        form->showBackButton();
        connect(form, &ConnectionForm::backRequested, this, [this, form] { popForm(form); });
    }
    push(form);
}

void AIConnectionEditor::push(QWidget *page)
{
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    page->setFocus(Qt::OtherFocusReason);
}

void AIConnectionEditor::popForm(QWidget *form)
{
    // Dropping the form drops its draft: nothing of it was stored.
    const int at = m_pages->indexOf(form);
    // The index is -1 when the form has already left the stack, as on a second Back before its
    // deletion, and 0 when no page lies beneath. With the picker at 0 and the form at 1, the
    // picker is shown again.
    if (at <= 0)
        return;
    m_pages->setCurrentIndex(at - 1);
    m_pages->removeWidget(form);
    // Deferred because this runs inside a signal of the form itself; removeWidget only takes it
    // out of the stack and does not delete it.
    form->deleteLater();
}

void AIConnectionEditor::followTitle()
{
    if (QWidget *page = m_pages->currentWidget())
        setWindowTitle(page->windowTitle());
}

} // namespace ai::screens
