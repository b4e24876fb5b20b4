/*
 * Builds the column once in the constructor and leaves what it shows to refresh(). That method
 * copies the model's primary component and next downloadable one into two optionals, and the click
 * handlers act on these copies, so a click concerns the component the buttons were last set up
 * for. The widget does not listen to the model itself: its owner calls refresh() after a change.
 * The model is held by reference and has to outlive the widget.
 */
#include "PrimaryStudyArea.h"

#include "LernitDetailModel.h"
#include "LernitDetailTexts.h"
#include "LernitStudyRules.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>

namespace study {

using ui::NamedColor;

PrimaryStudyArea::PrimaryStudyArea(LernitDetailModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("lernit-study-area"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_primary = new ui::PushButton(this);
    m_primary->setObjectName(QStringLiteral("lernit-primary-study-button"));
    m_primary->setStyle(ui::VarnelPrimaryButtonStyle::shared());
    connect(m_primary, &QPushButton::clicked, this, [this] {
        // The optional is empty whenever the last refresh() found no component, and dereferencing
        // it then would be undefined behaviour.
        if (m_primaryComponent)
            m_model.openComponent(*m_primaryComponent);
    });
    column->addWidget(m_primary);
    m_explanation = ui::makeText(LernitDetailTexts::studyExplanation(), ui::VarnelTheme::font(ui::TextStyle::Caption),
        NamedColor::VInkSecondary, 0, this);
    m_explanation->setAlignment(Qt::AlignHCenter);
    m_explanation->setObjectName(QStringLiteral("lernit-study-explanation"));
    column->addWidget(m_explanation);

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("lernit-loading-content"));
    auto *loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    // This stretch and the one after the text share the spare width, which keeps the spinner and
    // its text centred.
    loadingRow->addStretch(1);
    loadingRow->addWidget(new ui::ActivityIndicator(NamedColor::VAccent, 16, m_loading));
    loadingRow->addWidget(ui::makeText(LernitDetailTexts::loadingContent(),
        ui::VarnelTheme::font(ui::TextStyle::Footnote), NamedColor::VInkSecondary, 1, m_loading));
    loadingRow->addStretch(1);
    m_loading->setAccessibleName(LernitDetailTexts::loadingContent());
    column->addWidget(m_loading);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_note = new ui::PushButton(this);
    m_note->setObjectName(QStringLiteral("lernit-write-note-button"));
    m_note->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    m_note->setProperty(ui::VarnelButtonStyle::symbolProperty, QStringLiteral("square.and.pencil"));
    connect(m_note, &QPushButton::clicked, this, &PrimaryStudyArea::noteRequested);
    buttons->addWidget(m_note);
    m_download = new ui::PushButton(LernitDetailTexts::download(), this);
    m_download->setObjectName(QStringLiteral("lernit-download-button"));
    m_download->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    m_download->setProperty(ui::VarnelButtonStyle::symbolProperty, QStringLiteral("arrow.down.circle.fill"));
    connect(m_download, &QPushButton::clicked, this, [this] {
        if (m_downloadComponent)
            m_model.downloadComponent(*m_downloadComponent);
    });
    buttons->addWidget(m_download);
    column->addLayout(buttons);
    // Has to come last: refresh() touches the widgets made above, and the note button has no text
    // until it runs.
    refresh();
}

// Takes a fresh snapshot from the model, then derives texts, accessible names and visibility from
// it, so it can be called any number of times.
void PrimaryStudyArea::refresh()
{
    m_primaryComponent = m_model.primaryComponent();
    if (m_primaryComponent) {
        const auto position = m_model.savedPosition(*m_primaryComponent);
        // A download record counts by its mere presence. It affects the title only, while the
        // symbol depends on the saved position alone.
        const bool downloaded = m_model.downloadRecord(*m_primaryComponent).has_value();
        const QString title = LernitStudyRules::studyTitle(position, downloaded);
        m_primary->setText(title);
        m_primary->setProperty(ui::VarnelButtonStyle::symbolProperty, LernitStudyRules::studySymbol(position));
        // The visible title does not name the component, so the accessible name appends its
        // display title.
        m_primary->setAccessibleName(title + QLatin1Char(' ') + m_primaryComponent->displayTitle());
        // QAbstractButton repaints on setText() only when the text differs, so a change of symbol
        // alone needs this explicit update.
        m_primary->update();
    }
    m_primary->setVisible(m_primaryComponent.has_value());
    m_explanation->setVisible(m_primaryComponent.has_value());
    // A component that is already there wins over a load still running: the button shows and the
    // loading row stays hidden. With no component and no load, both are hidden.
    m_loading->setVisible(!m_primaryComponent && m_model.isLoadingComponents());

    const QString note = LernitDetailTexts::noteAction(LernitStudyRules::hasNote(m_model.record()));
    m_note->setText(note);
    m_note->setAccessibleName(note);
    m_downloadComponent = m_model.nextDownloadableComponent();
    // Without a component the old accessible name stays, but the button carrying it is hidden
    // below.
    if (m_downloadComponent)
        m_download->setAccessibleName(LernitDetailTexts::downloadLabel(m_downloadComponent->displayTitle()));
    m_download->setVisible(m_downloadComponent.has_value());
}

// Asks isHidden() because isVisible() would also be false while a parent is not shown yet.
bool PrimaryStudyArea::showsLoading() const
{
    return !m_loading->isHidden();
}

} // namespace study
