/*
 * Builds the card once, with a widget for each possible body, and afterwards shows, hides and
 * refills them. refresh() is the entry point: it picks one body from the session phase and the
 * model, makes the rows anew when the component list differs from m_shownComponents, and otherwise
 * gives the existing rows fresh state. Rows come from addRows(), called first by rebuildRows() and
 * then by zero-delay timer steps, with m_rowLimit, m_rows and m_shownComponents deciding where a
 * step stops. Clicks go to the model, except sign-in, which leaves as a signal, and their effect
 * shows at the next refresh().
 */
#include "LernitContentSection.h"

#include "LernitDetailModel.h"
#include "LernitDetailTexts.h"
#include "LernitStudyRules.h"
#include "core/PlatformHost.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QTimer>

namespace study {

using Phase = account::AuthenticationStore::Phase;
using ui::NamedColor;
using ui::VarnelTheme;

namespace {

// An empty symbol leaves the property unset instead of setting it to an empty name.
QPushButton *contentButton(const QString &text, const QString &symbol, const QString &identifier, QWidget *parent)
{
    auto *button = new ui::PushButton(text, parent);
    button->setObjectName(identifier);
    button->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    if (!symbol.isEmpty())
        button->setProperty(ui::VarnelButtonStyle::symbolProperty, symbol);
    return button;
}

// The widgets of a row that take focus with the Tab key, in the order they were made.
QList<QWidget *> focusableIn(QWidget *row)
{
    QList<QWidget *> focusable;
    // The row itself is tested separately because findChildren() returns descendants only.
    // TabFocus is one bit of StrongFocus and WheelFocus, so the mask accepts those policies too.
    if (row->focusPolicy() & Qt::TabFocus)
        focusable.append(row);
    for (QWidget *child : row->findChildren<QWidget *>()) {
        if (child->focusPolicy() & Qt::TabFocus)
            focusable.append(child);
    }
    return focusable;
}

} // namespace

LernitContentSection::LernitContentSection(LernitDetailModel &model, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VSurface, 18, parent), m_model(model)
{
    setObjectName(QStringLiteral("lernit-content-section"));
    setBorder(NamedColor::VControlBorder);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(new ui::SymbolLabel(QStringLiteral("play.square.stack.fill"), LernitDetailTexts::contentTitle(),
        VarnelTheme::font(17, QFont::DemiBold), NamedColor::VInk, this));
    header->addStretch(1);
    m_enrolled = new ui::SymbolLabel(QStringLiteral("checkmark.seal.fill"), LernitDetailTexts::enrolled(),
        VarnelTheme::font(13, QFont::Bold), NamedColor::VSuccess, this);
    m_enrolled->setObjectName(QStringLiteral("lernit-enrolled-badge"));
    header->addWidget(m_enrolled);
    column->addLayout(header);

    m_restoring = progressLine(LernitDetailTexts::checkingSession(), QStringLiteral("lernit-content-restoring"));
    column->addWidget(m_restoring);
    m_signedOut = new QWidget(this);
    auto *signedOut = new QVBoxLayout(m_signedOut);
    signedOut->setContentsMargins(0, 0, 0, 0);
    signedOut->setSpacing(10);
    signedOut->addWidget(ui::makeText(LernitDetailTexts::signInPrompt(), VarnelTheme::font(ui::TextStyle::Footnote),
        NamedColor::VInkSecondary, 0, m_signedOut));
    auto *signIn = contentButton(LernitDetailTexts::signIn(), QStringLiteral("lock.shield"),
        QStringLiteral("lernit-content-sign-in-button"), m_signedOut);
    connect(signIn, &QPushButton::clicked, this, &LernitContentSection::signInRequested);
    signedOut->addWidget(signIn);
    column->addWidget(m_signedOut);
    m_signingIn = progressLine(LernitDetailTexts::completingSignIn(), QStringLiteral("lernit-content-signing-in"));
    column->addWidget(m_signingIn);
    m_loading = progressLine(LernitDetailTexts::loadingComponents(), QStringLiteral("lernit-components-loading"));
    column->addWidget(m_loading);

    m_error = new QWidget(this);
    m_error->setObjectName(QStringLiteral("lernit-component-error"));
    auto *error = new QVBoxLayout(m_error);
    error->setContentsMargins(0, 0, 0, 0);
    error->setSpacing(10);
    m_errorText = ui::makeText({}, VarnelTheme::font(ui::TextStyle::Footnote), NamedColor::VWarningText, 0, m_error);
    m_errorText->setObjectName(QStringLiteral("lernit-component-error-text"));
    error->addWidget(m_errorText);
    m_refreshEnrolments = contentButton(
        LernitDetailTexts::refreshEnrolments(), {}, QStringLiteral("lernit-refresh-enrolments-button"), m_error);
    connect(m_refreshEnrolments, &QPushButton::clicked, this, [this] { m_model.refreshEnrolments(); });
    error->addWidget(m_refreshEnrolments);
    m_tryAgain = contentButton(LernitDetailTexts::tryAgain(), {}, QStringLiteral("lernit-try-again-button"), m_error);
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_model.retryComponents(); });
    error->addWidget(m_tryAgain);
    column->addWidget(m_error);

    m_rowsBox = new QWidget(this);
    m_rowsBox->setObjectName(QStringLiteral("lernit-component-rows"));
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(m_rowsBox);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("lernit-components-empty"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 0, 0, 0);
    // A starting text only: refresh() swaps the label when the text for the actual enrolment
    // differs.
    m_emptyLabel = new ui::SymbolLabel(QStringLiteral("lock.circle"), LernitDetailTexts::noComponents(true),
        VarnelTheme::font(ui::TextStyle::Footnote), NamedColor::VInkSecondary, m_empty);
    empty->addWidget(m_emptyLabel);
    column->addWidget(m_empty);

    m_openOnWeb = contentButton({}, QStringLiteral("safari"), QStringLiteral("lernit-open-on-web"), this);
    // The address is read at the click, not stored, so a Lernit resolved after the button was made
    // counts. Without an address the click does nothing.
    connect(m_openOnWeb, &QPushButton::clicked, this, [this] {
        if (const std::optional<QUrl> web = m_model.displayedLernit().webURL())
            m_model.openWebPage(*web);
    });
    column->addWidget(m_openOnWeb);
    // The widget pointers have no default in the header, so this call must stay last: refresh()
    // touches nearly all of them.
    refresh();
}

// The card owns the line, but the caller still has to add it to a layout. The text has stretch 1
// and so gets the width the indicator leaves.
QWidget *LernitContentSection::progressLine(const QString &text, const QString &identifier)
{
    auto *line = new QWidget(this);
    line->setObjectName(identifier);
    line->setAccessibleName(text);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ui::ActivityIndicator(NamedColor::VAccent, 16, line));
    row->addWidget(
        ui::makeText(text, VarnelTheme::font(ui::TextStyle::Footnote), NamedColor::VInkSecondary, 0, line), 1);
    return line;
}

// The order of the checks is the precedence of the bodies. The phase comes first, so an error or a
// list left from a session does not show after it ends. Once signed in, an error beats rows that
// are still held; a failed download sets the same error and therefore replaces the list too.
LernitContentSection::Body LernitContentSection::chooseBody() const
{
    switch (m_model.environment().authentication.phase()) {
    case Phase::restoring:
        return Body::Restoring;
    case Phase::signedOut:
        return Body::SignedOut;
    case Phase::signingIn:
        return Body::SigningIn;
    case Phase::signedIn:
        break;
    }
    if (m_model.isLoadingComponents())
        return Body::Loading;
    if (m_model.componentError())
        return Body::Error;
    // Before a load has finished, an empty list does not yet mean that there is nothing, so this
    // counts as Rows. With no rows made, refresh() keeps their box hidden and the card shows just
    // its header.
    if (!m_model.didLoadComponents() || !m_model.components().isEmpty())
        return Body::Rows;
    return Body::Empty;
}

void LernitContentSection::refresh()
{
    m_body = chooseBody();
    const bool enrolled = m_model.isEnrolled();
    m_enrolled->setVisible(enrolled);
    m_restoring->setVisible(m_body == Body::Restoring);
    m_signedOut->setVisible(m_body == Body::SignedOut);
    m_signingIn->setVisible(m_body == Body::SigningIn);
    m_loading->setVisible(m_body == Body::Loading);
    m_error->setVisible(m_body == Body::Error);
    const bool denied = m_model.componentAccessDenied();
    if (m_body == Body::Error) {
        // The dereference relies on chooseBody(), which returns Error only when the model holds an
        // error.
        m_errorText->setText(*m_model.componentError());
        m_refreshEnrolments->setVisible(denied);
        m_tryAgain->setVisible(!denied);
    }
    // Compared in every body, so a list emptied by a sign-out drops its rows although they are
    // hidden. It has to precede refreshRows() and the visibility of the box, which both depend on
    // the rows that exist now.
    if (m_model.components() != m_shownComponents)
        rebuildRows();
    if (m_body == Body::Rows)
        refreshRows();
    m_rowsBox->setVisible(m_body == Body::Rows && !m_rows.isEmpty());
    m_empty->setVisible(m_body == Body::Empty);
    const QString emptyText = LernitDetailTexts::noComponents(enrolled);
    if (m_emptyLabel->text() != emptyText) {
        auto *replacement = new ui::SymbolLabel(QStringLiteral("lock.circle"), emptyText,
            VarnelTheme::font(ui::TextStyle::Footnote), NamedColor::VInkSecondary, m_empty);
        // replaceWidget() hands back the old layout item, which the caller must delete. That item
        // does not own the label, so the label needs a delete of its own.
        delete m_empty->layout()->replaceWidget(m_emptyLabel, replacement);
        delete m_emptyLabel;
        m_emptyLabel = replacement;
    }
    const std::optional<QUrl> web = m_model.displayedLernit().webURL();
    // The web page is offered when access was refused, or when a learner who is not enrolled sees
    // no components. Any other error offers Try Again instead.
    const bool wantsWeb = (m_body == Body::Error && denied) || (m_body == Body::Empty && !enrolled);
    m_openOnWeb->setVisible(wantsWeb && web.has_value());
    // Going through QUrl reduces the configured value to its bare host: "host:8443/a" would show
    // as "host".
    m_openOnWeb->setText(LernitDetailTexts::openOn(QUrl(QStringLiteral("https://") + core::platformWebHost()).host()));
}

void LernitContentSection::rebuildRows()
{
    // Copied first, because addRows() takes the components from here and not from the model.
    m_shownComponents = m_model.components();
    // The rows go at once, so a pointer to a row must not be kept across a refresh() that finds a
    // new list.
    qDeleteAll(m_rows);
    m_rows.clear();
    m_rowLimit = rowBatch;
    // Only the rows the first paint can show are made now; the page appears in one frame and the
    // rest follow, a few per turn of the event loop.
    addRows(firstRows);
    // A step still queued for the old list is not cancelled. It works with whatever m_rows and
    // m_shownComponents hold when it runs, so it serves the new list.
    makeRowsLater();
}

void LernitContentSection::showMoreRows()
{
    if (m_rowLimit >= m_shownComponents.size())
        return;
    // Only the limit moves here; the timer steps make the rows. With 200 components it goes from
    // 150 to 300, the steps stop at row 200, and a further call returns early.
    m_rowLimit += rowBatch;
    makeRowsLater();
}

void LernitContentSection::makeRowsLater()
{
    // m_stepQueued keeps the chain to one timer, so a rebuild and a scroll together do not double
    // the pace. With 200 components and a limit of 150, 16 rows stand at first, then 32, 48 and so
    // on to 144, and the last step ends at 150.
    if (m_stepQueued || !isMakingRows())
        return;
    m_stepQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, or the call at the end of this step could not queue the next
        // one.
        m_stepQueued = false;
        addRows(m_rows.size() + rowStep);
        m_rowsBox->setVisible(m_body == Body::Rows && !m_rows.isEmpty());
        makeRowsLater();
    });
}

void LernitContentSection::addRows(qsizetype upTo)
{
    // upTo is a total, not an amount to add: with 144 rows made a step asks for 160, the limit of
    // 150 wins and six rows are added.
    const qsizetype end = std::min({upTo, m_rowLimit, m_shownComponents.size()});
    const qsizetype from = m_rows.size();
    if (from >= end)
        return;
    // A child shown inside a visible, enabled layout lays out the whole list again, which makes a
    // long list cost the square of its length: the layout waits until the step's rows are in.
    m_rowsLayout->setEnabled(false);
    // Rows come after the widgets made with the page in the keyboard order unless placed: each
    // goes after the one before it, the first after the controls above the list.
    QWidget *previous = m_tryAgain;
    // A later step picks up the keyboard chain at the last focusable widget of the last row made.
    if (!m_rows.isEmpty()) {
        const QList<QWidget *> focusable = focusableIn(m_rows.last());
        previous = focusable.isEmpty() ? previous : focusable.last();
    }
    for (qsizetype i = from; i < end; ++i) {
        auto *row = new ComponentRow(m_shownComponents.at(i), m_rowsBox);
        connect(row, &ComponentRow::openRequested, this,
            [this](const catalogue::LernitComponent &chosen) { m_model.openComponent(chosen); });
        connect(row, &ComponentRow::downloadRequested, this,
            [this](const catalogue::LernitComponent &chosen) { m_model.downloadComponent(chosen); });
        m_rowsLayout->addWidget(row);
        for (QWidget *next : focusableIn(row)) {
            QWidget::setTabOrder(previous, next);
            previous = next;
        }
        m_rows.append(row);
    }
    // State goes in before show(), so a new row first appears with its content. Rows made earlier
    // are left alone.
    refreshRows(from);
    for (qsizetype i = from; i < end; ++i)
        m_rows.at(i)->show();
    m_rowsLayout->setEnabled(true);
    // Enabling does not drop the sizes the layout has cached; without this the new rows might not
    // count in the next pass.
    m_rowsLayout->invalidate();
}

void LernitContentSection::refreshRows(qsizetype from)
{
    // Covers the empty list as well, before any store is read.
    if (m_rows.size() <= from)
        return;
    const StudyEnvironment &env = m_model.environment();
    const qint64 lernitID = m_model.displayedLernit().id();
    const std::optional<qint64> courseID
        = m_model.courseContext() ? std::optional<qint64>(m_model.courseContext()->id) : std::optional<qint64>();
    // One pass over each store per refresh, not one per row.
    QHash<qint64, learning::ComponentLearningPosition> positions;
    for (const learning::ComponentLearningPosition &position : env.positions.positionsForLernit(lernitID, courseID)) {
        // Should the store list a component more than once, the first entry wins.
        if (!positions.contains(position.componentID))
            positions.insert(position.componentID, position);
    }
    QSet<qint64> downloaded;
    for (const learning::DownloadedComponentRecord &record : env.downloads.records()) {
        // The set holds bare component ids, so records of other Lernits must be left out here.
        if (record.lernitID == lernitID)
            downloaded.insert(record.component.id);
    }
    for (qsizetype i = from; i < m_rows.size(); ++i) {
        ComponentRow *row = m_rows.at(i);
        const catalogue::LernitComponent &component = row->component();
        const auto found = positions.constFind(component.id);
        const LernitStudyRules::Position position
            = found == positions.constEnd() ? std::nullopt : LernitStudyRules::Position(*found);
        const bool isDownloaded = downloaded.contains(component.id);
        // Each row starts from a default state, so whatever no branch below sets is cleared. A
        // component that offers no download and is not streaming-only keeps the default download
        // value.
        ComponentRowState state;
        if (LernitStudyRules::showsSize(component))
            state.size = LernitDetailTexts::size(*component.sizeBytes);
        state.offline = isDownloaded;
        state.completed = LernitStudyRules::isComplete(position);
        state.hasOpenButton = LernitStudyRules::hasOpenButton(component, isDownloaded);
        state.openTitle = LernitStudyRules::studyTitle(position, isDownloaded);
        state.openSymbol = LernitStudyRules::studySymbol(position);
        if (LernitStudyRules::hasDownloadButton(component, isDownloaded))
            state.download = m_model.isDownloading(component) ? ComponentRowState::Download::Downloading
                                                              : ComponentRowState::Download::Button;
        else if (LernitStudyRules::isStreamingOnly(component, isDownloaded))
            state.download = ComponentRowState::Download::StreamingOnly;
        row->setState(state);
    }
}

QString LernitContentSection::errorText() const
{
    // isHidden() reflects what refresh() decided. isVisible() would also be false while the page
    // itself is off screen, and the text would then seem to be missing.
    return m_error->isHidden() ? QString() : m_errorText->text();
}

QString LernitContentSection::emptyText() const
{
    return m_empty->isHidden() ? QString() : m_emptyLabel->text();
}

bool LernitContentSection::showsEnrolledBadge() const
{
    return !m_enrolled->isHidden();
}

bool LernitContentSection::showsOpenOnWeb() const
{
    return !m_openOnWeb->isHidden();
}

} // namespace study
