#include "ConnectionForm.h"

#include "ConnectionFormAdvanced.h"
#include "ConnectionFormIdentity.h"
#include "ConnectionFormKey.h"
#include "ConnectionFormModels.h"
#include "ConnectionFormParts.h"
#include "ConnectionFormTestSection.h"
#include "SheetBar.h"
#include "ai/screens/ConnectionFormModel.h"
#include "ui/VarnelTheme.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/DestructiveTextButton.h"
#include "ui/views/PushButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/SymbolButton.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QKeyEvent>

namespace ai::screens {

using namespace form_parts;

namespace { } // namespace

ConnectionForm::ConnectionForm(ai::AIServices &services, ai::AIConnection draft, Draft kind, QWidget *parent)
    : QWidget(parent), m_model(new ConnectionFormModel(services, std::move(draft),
                           kind == Draft::New ? ConnectionFormModel::Presentation::NewConnection
                                              : ConnectionFormModel::Presentation::SavedConnection,
                           this))
{
    setObjectName(QStringLiteral("ai-connection-form"));

    auto *scroll = new ui::ScreenScrollArea(680);
    scroll->setObjectName(QStringLiteral("ai-connection-form-scroll"));
    scroll->setAccessibleName(tr("Connection details"));
    scroll->setMargins(16, 16, 24);
    QVBoxLayout *column = scroll->column();
    column->setSpacing(20);
    QWidget *body = scroll->columnWidget();
    m_identity = new ConnectionFormIdentity(*m_model, body);
    m_key = new ConnectionFormKey(*m_model, body);
    m_models = new ConnectionFormModels(*m_model, body);
    m_advanced = new ConnectionFormAdvanced(*m_model, body);
    m_test = new ConnectionFormTestSection(*m_model, body);
    m_manage = makeManageSection(body);
    for (QWidget *section :
        {static_cast<QWidget *>(m_identity), static_cast<QWidget *>(m_key), static_cast<QWidget *>(m_models),
            static_cast<QWidget *>(m_advanced), static_cast<QWidget *>(m_test), m_manage})
        column->addWidget(section);
    column->addStretch(1);

    auto *canvas = new ui::RoundedSurface(ui::NamedColor::VCanvas, 0, this);
    auto *layout = new QVBoxLayout(canvas);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeBar());
    ui::addDivider(layout, canvas);
    layout->addWidget(scroll, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(canvas);

    connect(m_model, &ConnectionFormModel::changed, this, &ConnectionForm::refresh);
    // Queued: the holder may delete the form (and its model) on finished(), which the model
    // sends from inside its own operations.
    connect(m_model, &ConnectionFormModel::finished, this, &ConnectionForm::finished, Qt::QueuedConnection);
    // The form is made for one presentation and shown once: its appear action runs here, so a
    // window shown again later (restored, or another page of the sheet) never rewrites typed text.
    m_model->appear();
    refresh();
}

ConnectionForm::~ConnectionForm() = default;

const ai::AIConnection &ConnectionForm::draft() const
{
    return m_model->draft();
}

bool ConnectionForm::isNew() const
{
    return m_model->isNew();
}

QString ConnectionForm::title() const
{
    return m_model->navigationTitle();
}

void ConnectionForm::showBackButton()
{
    m_back->show();
}

QWidget *ConnectionForm::makeBar()
{
    m_bar = new SheetBar(m_model->navigationTitle(), QStringLiteral("ai-connection"));
    m_back = new ui::SymbolButton(ui::SymbolButton::Content::SymbolAndText, QStringLiteral("chevron.left"), tr("Back"),
        ui::NamedColor::VAccentText);
    m_back->setObjectName(QStringLiteral("ai-connection-back"));
    m_back->hide();
    connect(m_back, &QAbstractButton::clicked, this, &ConnectionForm::backRequested);
    m_bar->addLeadingWidget(m_back);
    QPushButton *cancel = m_bar->addLeading(tr("Cancel"), QStringLiteral("cancel"));
    connect(cancel, &QAbstractButton::clicked, m_model, &ConnectionFormModel::cancel);
    QPushButton *save = m_bar->addTrailing(tr("&Save"), QStringLiteral("save"));
    connect(save, &QAbstractButton::clicked, m_model, [this] { m_model->save(); });
    return m_bar;
}

QWidget *ConnectionForm::makeManageSection(QWidget *parent)
{
    Section section = makeSection({}, {}, parent);
    section.widget->setObjectName(QStringLiteral("ai-connection-manage"));
    auto *makeDefault = new ui::PushButton(tr("Make &default"), section.widget);
    makeDefault->setObjectName(QStringLiteral("ai-connection-make-default"));
    makeDefault->setAutoDefault(false);
    makeDefault->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    connect(makeDefault, &QAbstractButton::clicked, m_model, &ConnectionFormModel::makeDefault);
    section.content->addWidget(makeDefault, 0, Qt::AlignLeft);
    auto *remove = new ui::DestructiveTextButton(tr("Delete connection"), section.widget);
    remove->setObjectName(QStringLiteral("ai-connection-delete"));
    remove->setAutoDefault(false);
    connect(remove, &QAbstractButton::clicked, m_model, &ConnectionFormModel::requestDelete);
    section.content->addWidget(remove);
    return section.widget;
}

void ConnectionForm::showDialogs()
{
    // One dialog per request of the model: a dialog already answered (its answer queued) is not
    // asked again while the model has yet to hear it.
    if (!m_model->confirmDelete())
        m_confirming = false;
    if (!m_model->alertText())
        m_alerting = false;
    if (m_model->confirmDelete() && !m_confirming) {
        m_confirming = true;
        auto *confirmation = ui::AlertDialog::confirmation(this, QStringLiteral("ai-connection-delete-confirmation"),
            tr("Delete this connection?"), {}, tr("Delete connection and key"));
        // Queued: a delete finishes the form, and whoever shows it may then delete it, with this
        // dialog (its child) still inside its own done().
        connect(confirmation, &ui::AlertDialog::confirmed, m_model, &ConnectionFormModel::deleteConnection,
            Qt::QueuedConnection);
        connect(confirmation, &ui::AlertDialog::dismissed, m_model, &ConnectionFormModel::cancelDelete,
            Qt::QueuedConnection);
        confirmation->open();
    }
    if (m_model->alertText() && !m_alerting) {
        m_alerting = true;
        auto *alert = ui::AlertDialog::alert(this, QStringLiteral("ai-connection-alert"), *m_model->alertText(), {});
        connect(alert, &ui::AlertDialog::dismissed, m_model, &ConnectionFormModel::dismissAlert, Qt::QueuedConnection);
        alert->open();
    }
}

void ConnectionForm::refresh()
{
    const QString title = m_model->navigationTitle();
    if (m_bar->title() != title)
        m_bar->setTitle(title);
    if (title != m_shownTitle) {
        m_shownTitle = title;
        Q_EMIT titleChanged(title);
    }
    m_identity->refresh();
    m_key->refresh();
    m_models->refresh();
    m_advanced->refresh();
    m_test->refresh();
    setVisibleIfDifferent(m_manage, m_model->showsManageSection());
    showDialogs();
}

void ConnectionForm::keyPressEvent(QKeyEvent *event)
{
    // A text field leaves Return to its parents; stopping it here keeps the sheet's dialog from
    // clicking a button the learner did not choose.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Escape is Cancel from anywhere in the form, before a dialog around it could close itself.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        m_model->cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ai::screens
