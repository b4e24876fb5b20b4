/*
 * Builds the form of the deck summary sheet and keeps its widgets in step with a few values:
 * range, style, plan, the planning flag, reading progress and the skip choice. User input reaches
 * setRange or setStyle, and a real change there ends in clearPlan, which drops the plan and calls
 * refresh. refresh derives visibility, labels, enabled state and the default button from those
 * values and then emits stateChanged. The study context, the job runner and the connection store
 * feed in through signals to followDocument or refresh. The sections must all exist before the
 * first setRange, because it and refresh touch widgets from each of them.
 */
#include "SummaryPlanSheet.h"

#include "PlanEstimateView.h"
#include "PlanSheetTexts.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "ai/summaries/SummaryTexts.h"
#include "study/viewer/AIStudyContext.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/PageRangeSteppers.h"
#include "ui/views/PushButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace ai::summaries {

using ui::NamedColor;
using ui::VarnelTheme;

namespace {

// A text button of the sheet's bar; its tint follows the appearance (applyTheme).
ui::PushButton *sheetBarButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new ui::PushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFlat(true);
    // With auto-default on, a dialog button takes over Return as soon as it has focus. Here
    // refresh alone decides which button is the default.
    button->setAutoDefault(false);
    button->setFont(VarnelTheme::font(ui::TextStyle::Headline, ui::FontDesign::Rounded));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Accent-coloured text, dimmed while disabled.
void tintSheetBarButton(QPushButton *button)
{
    // Starting from the button's own palette keeps the roles that are not tinted here. Active and
    // Inactive get the same colour, so the text does not change when the window loses focus.
    QPalette tint = button->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        tint.setColor(group, QPalette::ButtonText, VarnelTheme::color(NamedColor::VAccentText));
    tint.setColor(QPalette::Disabled, QPalette::ButtonText, VarnelTheme::color(NamedColor::VInkTertiary));
    button->setPalette(tint);
}

// The segmented picker's look: joined outlined segments, the chosen one filled in the soft accent.
QString styleSegmentSheet()
{
    // QColor::name() gives #rrggbb without alpha, so a translucent theme colour would come out
    // opaque here.
    const auto name = [](NamedColor color) { return VarnelTheme::color(color).name(); };
    // The two id selectors round only the outer corners and match the object names given in
    // makeRangeSection. A segment renamed there, or a third one placed at an end, needs its rule
    // changed here too.
    return QStringLiteral("QPushButton { border: 1px solid %1; background: %2; color: %3; padding: 5px 14px; }"
                          "QPushButton:checked { background: %4; color: %5; border-color: %5; }"
                          "QPushButton:focus { border: 2px solid %5; }"
                          "#ai-deck-style-concise { border-top-left-radius: 7px; border-bottom-left-radius: 7px; }"
                          "#ai-deck-style-detailed { border-top-right-radius: 7px; border-bottom-right-radius: 7px; }")
        .arg(name(NamedColor::VControlBorder), name(NamedColor::VSurface), name(NamedColor::VInk),
            name(NamedColor::VAccentSoft), name(NamedColor::VAccentText));
}

// A rounded card of the form, on the surface colour.
ui::RoundedSurface *sheetCard(QWidget *parent, QVBoxLayout **layout)
{
    // The surface owns the layout; the caller gets it through the out parameter and adds its rows
    // to it.
    auto *surface = new ui::RoundedSurface(NamedColor::VSurface, 10, parent);
    surface->setBorder(NamedColor::VControlBorder);
    *layout = new QVBoxLayout(surface);
    (*layout)->setContentsMargins(16, 12, 16, 12);
    (*layout)->setSpacing(10);
    return surface;
}

} // namespace

SummaryPlanSheet::SummaryPlanSheet(Inputs inputs, QWidget *presenter) : QDialog(presenter), m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("ai-deck-sheet"));
    // Closing by any route through QDialog::done, Cancel and Escape included, also deletes the
    // sheet, so code that outlives a press must hold it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(plansheet::title());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ai-deck-scroll"));
    scroll->setAccessibleName(plansheet::title());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Made without a parent, because setWidget below hands it to the scroll area, which then owns
    // it.
    auto *content = new ui::RoundedSurface(NamedColor::VCanvas, 0);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(16);
    form->addWidget(makeRangeSection(content));
    form->addWidget(makePlanSection(content));
    // The wording is fixed from the connection given at opening. refresh later only shows or hides
    // it.
    m_consent = ui::makeText(plansheet::consent(m_in.connection.name, m_in.connection.host()),
        VarnelTheme::font(ui::TextStyle::Footnote, ui::FontDesign::Rounded), NamedColor::VInkSecondary, content);
    m_consent->setObjectName(QStringLiteral("ai-deck-consent"));
    form->addWidget(m_consent);
    form->addWidget(makeUnreadableSection(content));
    form->addStretch(1);
    scroll->setWidget(content);
    // Made after the form, so that Tab walks the form top to bottom before it reaches the bar.
    layout->addWidget(makeBar());
    ui::addDivider(layout, this);
    layout->addWidget(scroll, 1);

    if (m_in.study) {
        connect(m_in.study, &study::AIStudyContext::pageCountChanged, this, &SummaryPlanSheet::followDocument);
        connect(m_in.study, &study::AIStudyContext::documentChanged, this, &SummaryPlanSheet::followDocument);
        // The QPointer is already null when destroyed is emitted, so followDocument then sees no
        // document and a page limit of 1, which drops the plan and shrinks the range to 1–1.
        connect(m_in.study, &QObject::destroyed, this, &SummaryPlanSheet::followDocument);
        // Kept as an identity to compare with, never dereferenced. Setting it here stops the first
        // signal for the same document from counting as a change of deck.
        m_document = m_in.study->document().get();
    }
    if (m_in.jobs)
        connect(m_in.jobs, &SummaryJobRunner::isRunningChanged, this, &SummaryPlanSheet::refresh);
    // Consent can be recorded or withdrawn in the store while the sheet is open, and the Start
    // label and the consent text depend on it.
    if (m_in.connections)
        connect(m_in.connections, &AIConnectionStore::connectionsChanged, this, &SummaryPlanSheet::refresh);

    setRange(1, pageLimit());
    applyTheme();
    // Needed even after setRange: with a limit of 1 the range stays at its initial 1–1, so
    // setRange finds no change and never reaches refresh.
    refresh();
    // Narrower, the bar's title would be cut between "Cancel" and "Agree and start".
    setMinimumWidth(440);
    resize(560, 640);
}

// open() returns at once, so the caller gets a live sheet. The pointer goes stale when the sheet
// closes and deletes itself.
SummaryPlanSheet *SummaryPlanSheet::present(Inputs inputs, QWidget *presenter)
{
    auto *sheet = new SummaryPlanSheet(std::move(inputs), presenter);
    sheet->open();
    return sheet;
}

QWidget *SummaryPlanSheet::makeBar()
{
    auto *bar = new ui::RoundedSurface(NamedColor::VSurface, 0, this);
    bar->setObjectName(QStringLiteral("ai-deck-bar"));
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(8);
    // Start before Cancel in the focus chain: after the form, Tab reaches the action first.
    m_startButton = sheetBarButton(plansheet::start(), QStringLiteral("ai-deck-start"), bar);
    connect(m_startButton, &QPushButton::clicked, this, &SummaryPlanSheet::startPressed);
    m_cancel = sheetBarButton(plansheet::cancel(), QStringLiteral("ai-deck-cancel"), bar);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    ui::ClampedText *title = ui::makeText(plansheet::title(),
        VarnelTheme::font(ui::TextStyle::Headline, ui::FontDesign::Rounded), NamedColor::VInk, 1, bar);
    title->setObjectName(QStringLiteral("ai-deck-title"));
    title->setAlignment(Qt::AlignHCenter);
    title->setRole(ui::ClampedText::Role::Heading);
    // Both ends equally wide keep the title over the middle of the sheet.
    m_startButton->setText(plansheet::agreeAndStart());
    // Measured while Start carries its consent wording, so the later swap of labels in refresh
    // does not shift the title. With hints of 60 for Cancel and 130 for Start, both get a minimum
    // of 130.
    const int end = std::max(m_cancel->sizeHint().width(), m_startButton->sizeHint().width());
    m_cancel->setMinimumWidth(end);
    m_startButton->setMinimumWidth(end);
    line->addWidget(m_cancel, 0, Qt::AlignVCenter);
    line->addWidget(title, 1, Qt::AlignVCenter);
    line->addWidget(m_startButton, 0, Qt::AlignVCenter);
    bar->setMinimumHeight(48);
    return bar;
}

QWidget *SummaryPlanSheet::makeRangeSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *outer = new QVBoxLayout(section);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    QVBoxLayout *rows = nullptr;
    ui::RoundedSurface *surface = sheetCard(section, &rows);
    const QFont body = VarnelTheme::font(ui::TextStyle::Body, ui::FontDesign::Rounded);

    // The segmented style picker: one checkable segment per style.
    auto *segments = new QWidget(surface);
    // The style sheet is set on this container and cascades to the segments, so applyTheme needs
    // only this one pointer.
    m_segments = segments;
    segments->setObjectName(QStringLiteral("ai-deck-style"));
    segments->setAccessibleName(plansheet::style());
    auto *segmentLine = new QHBoxLayout(segments);
    segmentLine->setContentsMargins(0, 0, 0, 0);
    segmentLine->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    group->setExclusive(true);
    const auto segment = [&](practice::SummaryStyle style, const QString &name) {
        auto *button = new ui::PushButton(displayName(style), segments);
        button->setObjectName(QStringLiteral("ai-deck-style-") + name);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setFont(VarnelTheme::font(ui::TextStyle::Subheadline, ui::FontDesign::Rounded));
        button->setMinimumWidth(96);
        group->addButton(button);
        segmentLine->addWidget(button);
        // In an exclusive group one click toggles two buttons, the old one off and the new one on.
        // Only the one going on sets the style.
        connect(button, &QPushButton::toggled, this, [this, style](bool on) {
            if (on)
                setStyle(style);
        });
        return button;
    };
    m_concise = segment(practice::SummaryStyle::concise, QStringLiteral("concise"));
    m_detailed = segment(practice::SummaryStyle::detailed, QStringLiteral("detailed"));
    // This fires toggled while the plan section does not exist yet. It does no harm because
    // m_style already starts as concise, so setStyle returns before clearPlan and refresh would
    // touch null widgets. The segment checked here must stay the one m_style is initialised to.
    m_concise->setChecked(true);
    ui::ClampedText *styleLabel = ui::makeText(plansheet::style(), body, NamedColor::VInk, 1, surface);
    rows->addLayout(ui::labelledRow(styleLabel, segments));

    m_from = ui::makePageStepper(QStringLiteral("ai-deck-from"), surface);
    m_fromLabel = ui::makeText(QString(), body, NamedColor::VInk, 1, surface);
    m_fromLabel->setObjectName(QStringLiteral("ai-deck-from-label"));
    rows->addLayout(ui::labelledRow(m_fromLabel, m_from));
    m_to = ui::makePageStepper(QStringLiteral("ai-deck-to"), surface);
    m_toLabel = ui::makeText(QString(), body, NamedColor::VInk, 1, surface);
    m_toLabel->setObjectName(QStringLiteral("ai-deck-to-label"));
    rows->addLayout(ui::labelledRow(m_toLabel, m_to));
    // A start moved past the end takes the end along: with 5–9 shown, stepping to 12 asks for
    // 12–12. Without the max, setRange would pull the start back to 9.
    connect(m_from, &QSpinBox::valueChanged, this, [this](int value) { setRange(value, std::max(value, m_end)); });
    // An end moved below the start needs no such help, since setRange limits the start by the end:
    // with 5–9 shown, an end of 3 gives 3–3.
    connect(m_to, &QSpinBox::valueChanged, this, [this](int value) { setRange(m_start, value); });
    outer->addWidget(surface);

    ui::ClampedText *footer = ui::makeText(plansheet::rangeFooter(),
        VarnelTheme::font(ui::TextStyle::Footnote, ui::FontDesign::Rounded), NamedColor::VInkSecondary, section);
    footer->setObjectName(QStringLiteral("ai-deck-range-footer"));
    footer->setContentsMargins(4, 0, 4, 0);
    outer->addWidget(footer);
    return section;
}

QWidget *SummaryPlanSheet::makePlanSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *outer = new QVBoxLayout(section);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    ui::ClampedText *header = ui::makeText(plansheet::planHeader(),
        VarnelTheme::font(ui::TextStyle::Footnote, ui::FontDesign::Rounded, QFont::DemiBold), NamedColor::VInkSecondary,
        1, section);
    header->setObjectName(QStringLiteral("ai-deck-plan-header"));
    header->setRole(ui::ClampedText::Role::Heading);
    outer->addWidget(header);
    QVBoxLayout *rows = nullptr;
    ui::RoundedSurface *surface = sheetCard(section, &rows);

    m_busy = new QWidget(surface);
    m_busy->setObjectName(QStringLiteral("ai-deck-planning"));
    m_busy->setAccessibleName(plansheet::readingOnDevice());
    auto *busyLine = new QHBoxLayout(m_busy);
    busyLine->setContentsMargins(0, 0, 0, 0);
    busyLine->setSpacing(10);
    busyLine->addWidget(new ui::ActivityIndicator(NamedColor::VInkSecondary, 20, m_busy), 0, Qt::AlignVCenter);
    busyLine->addWidget(
        ui::makeText(plansheet::readingOnDevice(), VarnelTheme::font(ui::TextStyle::Body, ui::FontDesign::Rounded),
            NamedColor::VInkSecondary, m_busy),
        1, Qt::AlignVCenter);
    rows->addWidget(m_busy);

    m_prepare = new ui::PushButton(plansheet::preparePlan(), surface);
    m_prepare->setObjectName(QStringLiteral("ai-deck-prepare"));
    m_prepare->setAccessibleName(plansheet::preparePlan());
    m_prepare->setAutoDefault(false);
    m_prepare->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    connect(m_prepare, &QPushButton::clicked, this, &SummaryPlanSheet::preparePlan);
    rows->addWidget(m_prepare);

    // Left empty here; refresh hands it the plan and shows it.
    m_estimate = new PlanEstimateView(surface);
    rows->addWidget(m_estimate);
    outer->addWidget(surface);
    return section;
}

QWidget *SummaryPlanSheet::makeUnreadableSection(QWidget *parent)
{
    QVBoxLayout *rows = nullptr;
    ui::RoundedSurface *surface = sheetCard(parent, &rows);
    m_unreadable = surface;
    m_unreadable->setObjectName(QStringLiteral("ai-deck-unreadable"));
    m_unreadableText = ui::makeText(
        QString(), VarnelTheme::font(ui::TextStyle::Body, ui::FontDesign::Rounded), NamedColor::VInk, surface);
    m_unreadableText->setObjectName(QStringLiteral("ai-deck-unreadable-text"));
    rows->addWidget(m_unreadableText);
    m_ocr = new ui::PushButton(plansheet::readThemOnDevice(), surface);
    m_ocr->setObjectName(QStringLiteral("ai-deck-ocr"));
    m_ocr->setAutoDefault(false);
    m_ocr->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    connect(m_ocr, &QPushButton::clicked, this, &SummaryPlanSheet::recognizeUnreadablePages);
    rows->addWidget(m_ocr);
    m_skip = new QCheckBox(plansheet::skipThem(), surface);
    m_skip->setObjectName(QStringLiteral("ai-deck-skip"));
    m_skip->setFont(VarnelTheme::font(ui::TextStyle::Body, ui::FontDesign::Rounded));
    // The choice alters nothing that refresh derives from other values, so it is stored and
    // announced without a full refresh.
    connect(m_skip, &QCheckBox::toggled, this, [this](bool on) {
        m_skipUnreadable = on;
        Q_EMIT stateChanged();
    });
    rows->addWidget(m_skip);
    return surface;
}

void SummaryPlanSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The tints and the style sheet hold resolved colours and must be computed again when the
    // palette changes. They are set on child widgets, so this handler is not entered again by its
    // own work.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyTheme();
}

void SummaryPlanSheet::applyTheme()
{
    tintSheetBarButton(m_cancel);
    tintSheetBarButton(m_startButton);
    const QString sheet = styleSegmentSheet();
    // Setting a style sheet polishes the segments again even when the text is the same, so an
    // unchanged one is skipped.
    if (m_segments->styleSheet() != sheet)
        m_segments->setStyleSheet(sheet);
}

int SummaryPlanSheet::pageLimit(const std::optional<qint64> &pageCount)
{
    // The result is never below 1, which setRange relies on: std::clamp is undefined when its
    // upper bound lies under its lower one. Unknown, negative, 0 and 1 all give 1.
    if (!pageCount || *pageCount < 2)
        return 1;
    // The minimum is taken in 64 bits before the cast, so a huge count becomes the largest int
    // instead of wrapping.
    return int(std::min<qint64>(*pageCount, std::numeric_limits<int>::max()));
}

int SummaryPlanSheet::pageLimit() const
{
    return pageLimit(m_in.study ? m_in.study->pageCount() : std::nullopt);
}

void SummaryPlanSheet::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Those keep the range the learner has chosen.
    QDialog::showEvent(event);
    // Every opening proposes the whole deck.
    if (!event->spontaneous())
        setRange(1, pageLimit());
    if (m_concise->isVisible())
        m_concise->setFocus(Qt::OtherFocusReason);
}

// The end is clamped first and then bounds the start, so the end wins a conflict. With a limit of
// 40, a request for 30–50 gives 30–40, and 12–8 gives 8–8.
void SummaryPlanSheet::setRange(int start, int end)
{
    const int limit = pageLimit();
    const int last = std::clamp(end, 1, limit);
    const int first = std::clamp(start, 1, last);
    const bool changed = first != m_start || last != m_end;
    m_start = first;
    m_end = last;
    // Done even when the range is unchanged: the limit may have moved, or a stepper may still show
    // a value that was clamped away.
    ui::showPageRange(*m_from, *m_to, m_start, m_end, limit);
    m_fromLabel->setText(plansheet::fromPage(m_start));
    m_toLabel->setText(plansheet::toPage(m_end));
    m_from->setAccessibleName(m_fromLabel->text());
    m_to->setAccessibleName(m_toLabel->text());
    // clearPlan ends in refresh, which emits stateChanged itself. The other branch keeps the plan
    // and only has to announce.
    if (changed)
        clearPlan();
    else
        Q_EMIT stateChanged();
}

void SummaryPlanSheet::setStyle(practice::SummaryStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    // The job runs in the style it was planned with: a plan of the other style would not.
    clearPlan();
}

// Handles both a new page count and a new document. The range is kept as far as it fits, not
// reset: 5–60 on a deck of 40 pages becomes 5–40.
void SummaryPlanSheet::followDocument()
{
    const void *document = m_in.study ? m_in.study->document().get() : nullptr;
    if (document != m_document) {
        // Another deck: a plan of the pages of the one before would summarise the wrong pages.
        m_document = document;
        // setRange below would not do this alone, because it keeps the plan when the same page
        // numbers also fit the new deck.
        clearPlan();
    }
    setRange(m_start, m_end);
}

// Leaves m_planning and m_ocrProgress alone, since clearing stops no running task; the busy row
// therefore stays up until planning is marked as ended.
void SummaryPlanSheet::clearPlan()
{
    ++m_generation;
    m_plan.reset();
    // The choice to skip was made for the unreadable pages of the old plan, so the next plan has
    // to ask again.
    m_skipUnreadable = false;
    refresh();
}

void SummaryPlanSheet::refresh()
{
    // Exactly one of the three rows shows: the busy row while planning, even if a plan is held,
    // else the estimate if there is a plan, else the prepare button.
    m_busy->setVisible(m_planning);
    m_prepare->setVisible(!m_planning && !m_plan);
    m_estimate->setVisible(!m_planning && m_plan);
    if (m_plan)
        m_estimate->setPlan(*m_plan, currentConnection());

    // Missing consent changes the label but does not disable Start, because pressing it is how the
    // learner agrees.
    const bool covered = consentCovers();
    m_consent->setVisible(!covered);
    const QString startText = covered ? plansheet::start() : plansheet::agreeAndStart();
    m_startButton->setText(startText);
    m_startButton->setAccessibleName(startText);
    const bool running = m_in.jobs && m_in.jobs->isRunning();
    // A refused plan still appears in the estimate; it only keeps Start disabled.
    const bool startable = m_plan && !m_plan->refused && !running;
    m_startButton->setEnabled(startable);
    // Return presses what moves the learner on: Start when it can be pressed, else Prepare plan.
    m_startButton->setDefault(startable);
    // isVisibleTo ignores that the sheet itself may be hidden, as it is when the constructor calls
    // refresh. isVisible would be false then and leave Return without a button.
    m_prepare->setDefault(!startable && m_prepare->isVisibleTo(this));

    const bool unreadable = m_plan && !m_plan->unreadablePages.isEmpty();
    m_unreadable->setVisible(unreadable);
    if (unreadable)
        m_unreadableText->setText(plansheet::unreadable(m_plan->unreadablePages.size()));
    // While pages are being read the button doubles as the progress line, and disabling it keeps a
    // second reading from being started with it.
    m_ocr->setText(m_ocrProgress.value_or(plansheet::readThemOnDevice()));
    m_ocr->setAccessibleName(m_ocr->text());
    m_ocr->setEnabled(!m_ocrProgress);
    {
        // Without the blocker, setChecked would run the toggled handler and emit stateChanged in
        // the middle of this update.
        const QSignalBlocker blocker(m_skip);
        m_skip->setChecked(m_skipUnreadable);
    }
    // Comes last, so that listeners find the widgets and the values in agreement.
    Q_EMIT stateChanged();
}

// Looks the connection up by id on each call, so edits made in the store count at once. If the
// store is gone or no longer has the id, the connection from opening is used.
AIConnection SummaryPlanSheet::currentConnection() const
{
    if (m_in.connections) {
        if (std::optional<AIConnection> stored = m_in.connections->connection(m_in.connection.id))
            return *stored;
    }
    return m_in.connection;
}

// If the stored connection is edited to another host while the sheet is open, this still asks
// about the host named in the consent text.
bool SummaryPlanSheet::consentCovers() const
{
    // The host the job goes to is the sheet's connection's; the consent is as recorded now.
    return currentConnection().consent.covers(m_in.connection.host());
}

} // namespace ai::summaries
