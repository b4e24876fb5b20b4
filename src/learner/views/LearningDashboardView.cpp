/*
 * Builds the frame of the page once and refills it from LearningDashboardModel when a store
 * reports a change. The constructor lays out the fixed parts, connects the store signals and calls
 * rebuild(), which takes one derived result and hands its parts to the fill methods. Figures and
 * tiles are updated in place, while the two lists are compared with the entries shown last, so an
 * unchanged list keeps its widgets and layout. The grids call back for their cards, and clicks
 * push a page, switch the tab or scroll this page.
 */
#include "LearningDashboardView.h"

#include "CountTile.h"
#include "EnrolledLinkButton.h"
#include "FigureText.h"
#include "account/AuthenticationStore.h"
#include "catalogue/CatalogStore.h"
#include "core/DetachedTasks.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/OfflineLibrary.h"
#include "screens/EnrolledLernitsView.h"
#include "screens/ScreenScaffold.h"
#include "ui/MotionPreference.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ContentUnavailableView.h"
#include "ui/views/LernitCard.h"
#include "ui/views/NavigationStack.h"
#include "ui/views/ScreenHeader.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/SectionTitle.h"
#include "ui/views/SymbolView.h"
#include "ui/views/VarnelLogo.h"
#include "ui/views/VirtualCardGrid.h"

#include <QBoxLayout>
#include <QLocale>
#include <QScrollBar>
#include <QShowEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <memory>

namespace learner {

namespace learning_dashboard_detail {

// The three measures are compile-time constants, so isRegularWidth() has to stay constexpr and the
// spacing cannot follow a window that is resized.
constexpr int kSpacing = LearningDashboardView::isRegularWidth() ? 22 : 16;
constexpr int kSidePadding = LearningDashboardView::isRegularWidth() ? 32 : 20;
constexpr int kGridSpacing = LearningDashboardView::isRegularWidth() ? 20 : 12;

// A capsule of a symbol and a text in one colour on that colour at 11 % (status and resume chips).
QWidget *statusChip(
    const QString &symbol, const QString &text, ui::NamedColor color, qreal fillOpacity, QWidget *parent)
{
    auto *chip = new ui::RoundedSurface(color, 0, parent);
    chip->setShape(ui::RoundedSurface::Shape::Capsule);
    chip->setFill(color, fillOpacity);
    chip->setAccessibleName(text);
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(9, 5, 9, 5);
    layout->setSpacing(5);
    layout->addWidget(new ui::SymbolView(symbol, 13, color, chip));
    auto *label = new FigureText(text, color, Qt::AlignLeft, chip);
    label->setFont(ui::VarnelTheme::font(13, QFont::DemiBold));
    layout->addWidget(label);
    // Keeps the capsule at the size of its content; a layout with spare room would otherwise be
    // free to stretch it.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

} // namespace learning_dashboard_detail

LearningDashboardView::LearningDashboardView(Stores stores, screens::Navigator &navigator, QWidget *parent)
    : ui::RoundedSurface(ui::NamedColor::VCanvas, 0, parent), m_stores(stores), m_navigator(navigator),
      m_model({stores.catalog, stores.offline, stores.learning}, stores.positions)
{
    setObjectName(QStringLiteral("learning-dashboard-view"));
    setAccessibleName(tr("Learning"));
    auto *header = new ui::ScreenHeader(tr("Learning"), this);
    header->setObjectName(QStringLiteral("learning-header"));
    header->title()->setObjectName(QStringLiteral("learning-title"));
    header->addLeading(new ui::VarnelLogo(ui::VarnelLogo::Form::Compact, header));
    m_scroll = screens::buildScreenScaffold(this, header, QStringLiteral("learning-scroll"));
    m_scroll->setMargins(20, learning_dashboard_detail::kSidePadding, 20);
    QWidget *content = m_scroll->columnWidget();
    QVBoxLayout *column = m_scroll->column();
    column->setSpacing(learning_dashboard_detail::kSpacing);

    column->addWidget(makeEnrolledLink(content));
    auto *caption = new ui::ClampedText(tr("Stored on this device."), content);
    caption->setFont(ui::VarnelTheme::font(ui::TextStyle::Subheadline));
    caption->setColor(ui::NamedColor::VInkSecondary);
    column->addWidget(caption);
    column->addWidget(makeProgressCard(content));
    column->addWidget(makeTiles(content));
    // Holds the two lists in a layout of their own. The continue section stays for the life of the
    // page, while fillRecent() removes its section and appends a new one, which therefore lands
    // below.
    m_lists = new QWidget(content);
    m_listsLayout = new QVBoxLayout(m_lists);
    m_listsLayout->setContentsMargins(0, 0, 0, 0);
    m_listsLayout->setSpacing(learning_dashboard_detail::kSpacing);
    auto *continueSection = new QWidget(m_lists);
    continueSection->setObjectName(QStringLiteral("learning-continue"));
    m_continueLayout = new QVBoxLayout(continueSection);
    m_continueLayout->setContentsMargins(0, 0, 0, 0);
    m_continueLayout->setSpacing(12);
    m_continueLayout->addWidget(ui::makeSectionTitle(tr("Continue studying"), continueSection));
    m_listsLayout->addWidget(continueSection);
    column->addWidget(m_lists);
    column->addStretch(1);

    // The five store signals all go through m_rebuild and none calls rebuild() directly. A new
    // source of data shown on this page needs its change signal connected here too, or the page
    // keeps showing the old state.
    const auto scheduleRebuild = [this] { m_rebuild.schedule(); };
    connect(&stores.learning, &learning::LearningStore::recordsChanged, this, scheduleRebuild);
    connect(&stores.positions, &learning::LearningPositionStore::positionsChanged, this, scheduleRebuild);
    connect(&stores.catalog, &catalogue::CatalogStore::lernitsChanged, this, scheduleRebuild);
    connect(&stores.offline, &learning::OfflineLibrary::recordsChanged, this, scheduleRebuild);
    connect(&stores.offline, &learning::OfflineLibrary::coverIDsChanged, this, scheduleRebuild);
    // The figures, the footnote and the lists were created empty above, so this first direct call
    // fills them before the page can be shown. It has to come after every part that the fill
    // methods write to.
    rebuild();
}

LearningDashboardView::~LearningDashboardView() = default;

void LearningDashboardView::showEvent(QShowEvent *event)
{
    ui::RoundedSurface::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show caused by the application itself starts a refresh of the snapshots.
    if (event->spontaneous())
        return;
    core::startDetached(this, LearnerLernitSources::refreshSnapshots(m_model.sources()),
        [](LearningDashboardView *self, int stored) { Q_EMIT self->snapshotsRefreshed(stored); });
}

QWidget *LearningDashboardView::makeEnrolledLink(QWidget *parent)
{
    auto *link = new EnrolledLinkButton(tr("Enrolled Lernits"), parent);
    link->setObjectName(QStringLiteral("learning-enrolled-lernits"));
    connect(link, &QAbstractButton::clicked, this, [this] {
        // The stack is looked up at the click, when the page sits in its final parent chain, and
        // not while the page is being built. Without a stack the click does nothing.
        if (ui::NavigationStack *stack = ui::NavigationStack::of(this))
            stack->push(new screens::EnrolledLernitsView(
                m_stores.authentication, m_stores.catalog, m_stores.covers, m_navigator));
    });
    return link;
}

QWidget *LearningDashboardView::makeProgressCard(QWidget *parent)
{
    auto *card = new ui::RoundedSurface(ui::NamedColor::VSurface, 18, parent);
    card->setObjectName(QStringLiteral("learning-progress-card"));
    card->setBorder(ui::NamedColor::VControlBorder);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new ui::SymbolView(QStringLiteral("checklist"), 17, ui::NamedColor::VInk, card));
    auto *title = new FigureText(tr("Study progress"), ui::NamedColor::VInk, Qt::AlignLeft, card);
    title->setFont(ui::VarnelTheme::font(17, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    m_openedCount = new FigureText(QString(), ui::NamedColor::VInkSecondary, Qt::AlignRight, card);
    m_openedCount->setObjectName(QStringLiteral("learning-opened-count"));
    m_openedCount->setFont(ui::VarnelTheme::font(13, QFont::DemiBold));
    header->addWidget(m_openedCount);
    layout->addLayout(header);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(12);
    // Makes one figure box and returns its value text through the reference parameter, which is
    // how m_inProgressValue and m_completedValue get set. The box must remain the direct parent of
    // that text, because fillProgress() reaches it through parentWidget() to name it.
    const auto chip = [card](const QString &symbol, const QString &label, ui::NamedColor color,
                          const QString &identifier, FigureText *&value) {
        auto *box = new ui::RoundedSurface(ui::NamedColor::VCanvas, 14, card);
        box->setObjectName(identifier);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        row->addWidget(new ui::SymbolView(symbol, 20, color, box));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        value = new FigureText(QString(), ui::NamedColor::VInk, Qt::AlignLeft, box);
        value->setFont(ui::VarnelTheme::font(20, QFont::Bold));
        texts->addWidget(value);
        auto *name = new FigureText(label, ui::NamedColor::VInkSecondary, Qt::AlignLeft, box);
        name->setFont(ui::VarnelTheme::font(13, QFont::Medium));
        texts->addWidget(name);
        row->addLayout(texts);
        row->addStretch(1);
        return box;
    };
    chips->addWidget(chip(QStringLiteral("play.circle.fill"), tr("In progress"), ui::NamedColor::VAccentText,
        QStringLiteral("learning-in-progress"), m_inProgressValue));
    chips->addWidget(chip(QStringLiteral("checkmark.circle.fill"), tr("Completed"), ui::NamedColor::VSuccess,
        QStringLiteral("learning-completed"), m_completedValue));
    layout->addLayout(chips);

    m_footnote = new ui::ClampedText(QString(), card);
    m_footnote->setObjectName(QStringLiteral("learning-progress-footnote"));
    m_footnote->setFont(ui::VarnelTheme::font(ui::TextStyle::Caption));
    m_footnote->setColor(ui::NamedColor::VInkSecondary);
    layout->addWidget(m_footnote);
    return card;
}

QWidget *LearningDashboardView::makeTiles(QWidget *parent)
{
    auto *row = new ui::RoundedSurface(ui::NamedColor::VSurface, 18, parent);
    row->setObjectName(QStringLiteral("learning-count-tiles"));
    row->setBorder(ui::NamedColor::VControlBorder);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(0);
    // The buttons are appended in the order of allTiles, and fillTiles() relies on that by using
    // the same index for both lists.
    for (const LearningDashboardModel::Tile tile : LearningDashboardModel::allTiles) {
        // The list is still empty for the first tile, so dividers appear only between tiles: three
        // tiles would get two of them.
        if (!m_tiles.isEmpty()) {
            auto *divider = new ui::RoundedSurface(ui::NamedColor::VDivider, 0, row);
            divider->setFixedSize(1, 34);
            layout->addWidget(divider, 0, Qt::AlignVCenter);
        }
        const QString symbol = LearningDashboardModel::tileSymbol(tile);
        auto *button = new CountTile(symbol, row);
        button->setObjectName(QStringLiteral("learning-count-") + symbol);
        connect(button, &QAbstractButton::clicked, this, [this, tile] {
            switch (tile) {
            case LearningDashboardModel::Tile::Bookmarks:
                openLibrarySection(ui::AppRouter::LibrarySection::Bookmarks);
                break;
            case LearningDashboardModel::Tile::Viewed:
                requestScrollToRecent();
                break;
            case LearningDashboardModel::Tile::Notes:
                openLibrarySection(ui::AppRouter::LibrarySection::Notes);
                break;
            }
        });
        m_tiles.append(button);
        layout->addWidget(button, 1);
    }
    return row;
}

void LearningDashboardView::openLibrarySection(ui::AppRouter::LibrarySection section)
{
    // The section is stored before the tab changes, so whatever reacts to the switch finds it
    // already set.
    m_stores.router.setPendingLibrarySection(section);
    m_stores.router.setTab(ui::AppRouter::Tab::Library);
}

void LearningDashboardView::requestScrollToRecent()
{
    // Counts each request, including those that end at the next check because there is no recent
    // section to scroll to.
    ++m_scrollToRecent;
    if (!m_recentAnchor)
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // With reduced motion the page jumps to the target in one step and the animation below is not
    // started.
    if (ui::reduceMotion()) {
        bar->setValue(recentScrollTarget());
        return;
    }
    // One animation is made on first use and then reused. It runs from 0 to 1 as a share of the
    // way, not in pixels, so the target may move meanwhile: from 100 towards 500, a progress of
    // 0.5 gives 300, and if the target has become 700 by then it gives 400.
    if (!m_scrollAnimation) {
        m_scrollAnimation = new QVariantAnimation(this);
        m_scrollAnimation->setDuration(500);
        m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
        m_scrollAnimation->setStartValue(0.0);
        m_scrollAnimation->setEndValue(1.0);
        // The target is measured at every step: the lists may be rebuilt while the page moves,
        // and a target taken before their new layout would leave the page where it was.
        connect(m_scrollAnimation, &QVariantAnimation::valueChanged, bar, [this, bar](const QVariant &value) {
            const double progress = value.toDouble();
            bar->setValue(m_scrollStart + int(std::lround((recentScrollTarget() - m_scrollStart) * progress)));
        });
    }
    // start() does nothing on an animation that is already running, so it is stopped first. A
    // second click then begins a new run from where the page stands at that moment.
    m_scrollAnimation->stop();
    // Must be read before start(), because each step computes its position from this value.
    m_scrollStart = bar->value();
    m_scrollAnimation->start();
}

bool LearningDashboardView::isScrollingToRecent() const
{
    return m_scrollAnimation && m_scrollAnimation->state() == QAbstractAnimation::Running;
}

int LearningDashboardView::recentScrollTarget() const
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Without an anchor the current position is the target, so there is nowhere to go.
    if (!m_recentAnchor)
        return bar->value();
    // The y position of the anchor inside the scrolled widget is the scroll value that brings it
    // to the top edge. Near the end of the page that can be out of reach: 900 with a maximum of
    // 700 becomes 700. mapTo() requires the scrolled widget to be an ancestor of the anchor.
    return std::clamp(m_recentAnchor->mapTo(m_scroll->widget(), QPoint(0, 0)).y(), bar->minimum(), bar->maximum());
}

void LearningDashboardView::openLernit(const catalogue::Lernit &lernit, std::optional<qint64> resumeComponentID)
{
    // The stack is checked before the page is requested, so that no page is created without a
    // stack to push it to. The navigator may also return null, and then nothing is pushed.
    ui::NavigationStack *stack = ui::NavigationStack::of(this);
    if (!stack)
        return;
    if (QWidget *page = m_navigator.lernitPage({lernit, tr("Back to Learning"), std::nullopt, resumeComponentID}))
        stack->push(page);
}

void LearningDashboardView::rebuild()
{
    m_rebuild.done();
    // All fill methods work from this one result, so the figures, tiles and lists of a pass
    // describe the same state.
    const LearningDashboardModel::Derived derived = m_model.derive();
    fillProgress(derived);
    fillTiles(derived.statistics);
    // Collected once per pass, so each card needs only a hash lookup instead of a search through
    // all offline records.
    QSet<qint64> savedIDs;
    for (const learning::OfflineRecord &saved : m_stores.offline.records())
        savedIDs.insert(saved.lernit.id());
    fillContinue(derived.continuing, savedIDs);
    fillRecent(derived.recent, savedIDs);
}

void LearningDashboardView::fillProgress(const LearningDashboardModel::Derived &derived)
{
    m_openedCount->setText(tr("%1 opened").arg(QLocale().toString(derived.openedCount)));
    // Has to follow setText(), which replaces the accessible name with the visible text whenever
    // that text changes.
    m_openedCount->setAccessibleName(tr("%1 components opened").arg(derived.openedCount));
    m_inProgressValue->setText(QLocale().toString(derived.inProgressCount));
    // Names the surrounding box as a whole, for example "3 In progress", since the number alone
    // does not say what it counts.
    m_inProgressValue->parentWidget()->setAccessibleName(
        QLocale().toString(derived.inProgressCount) + QLatin1Char(' ') + tr("In progress"));
    m_completedValue->setText(QLocale().toString(derived.completedCount));
    m_completedValue->parentWidget()->setAccessibleName(
        QLocale().toString(derived.completedCount) + QLatin1Char(' ') + tr("Completed"));
    m_footnote->setText(LearningDashboardModel::progressFootnote(derived.statistics));
}

void LearningDashboardView::fillTiles(const learning::LearningStatistics &statistics)
{
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const LearningDashboardModel::Tile tile = LearningDashboardModel::allTiles[std::size_t(i)];
        const int value = LearningDashboardModel::tileValue(tile, statistics);
        // The cast holds because makeTiles() puts nothing but CountTile objects into m_tiles.
        static_cast<CountTile *>(m_tiles[i])->setCount(value, LearningDashboardModel::tileLabel(tile, value));
    }
}

// Gathers what a card shows and does into one value that can be compared. Both fill methods decide
// from it whether existing widgets may stay, so anything new that a card displays or acts on
// belongs in here; otherwise a change to it would leave the old card on screen.
LearningDashboardView::CardInputs LearningDashboardView::cardInputs(
    const LearningDashboardModel::ResolvedRecord &item, const QSet<qint64> &savedIDs) const
{
    CardInputs inputs;
    inputs.lernit = item.lernit;
    const qint64 id = item.lernit.id();
    // The URL is set only for covers the offline library lists; for others the field keeps its
    // default.
    if (m_stores.offline.coverIDs().contains(id))
        inputs.cover = m_stores.offline.coverURL(id);
    inputs.saved = savedIDs.contains(id);
    if (item.position) {
        inputs.resumes = true;
        inputs.resumeComponentID = item.position->componentID;
        inputs.resumeText = LearningDashboardModel::resumeText(*item.position);
        inputs.resumeSymbol = LearningDashboardModel::resumeSymbol(*item.position);
    }
    return inputs;
}

// The text size setting is read when the card is made, so a card that is carried over keeps the
// size it was built with.
QWidget *LearningDashboardView::lernitCard(const CardInputs &inputs, QWidget *parent)
{
    return new ui::LernitCard(inputs.lernit, inputs.cover,
        inputs.saved ? ui::SavedOnDevice::Yes : ui::SavedOnDevice::No, ui::currentDynamicTypeSize(), parent,
        &m_stores.covers);
}

// Builds a cell of the card with one line below it, either the resume text or the status chip.
// continueRowHeight() also calls it to measure a cell, so a change to the layout here carries over
// to the row height by itself.
QWidget *LearningDashboardView::continueCard(const CardInputs &inputs, qint64 lernitID, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    cell->setObjectName(QStringLiteral("continue-%1").arg(lernitID));
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QWidget *card = lernitCard(inputs, cell);
    // The click handler captures copies, because inputs refers to an entry of a list that a later
    // rebuild replaces while this card may be kept and still be clicked.
    const catalogue::Lernit lernit = inputs.lernit;
    const std::optional<qint64> resume = inputs.resumeComponentID;
    connect(static_cast<QAbstractButton *>(card), &QAbstractButton::clicked, this,
        [this, lernit, resume] { openLernit(lernit, resume); });
    layout->addWidget(card);
    auto *below = new QHBoxLayout;
    below->setContentsMargins(4, 0, 4, 0);
    if (inputs.resumes) {
        auto *resumeRow = new QWidget(cell);
        resumeRow->setObjectName(cell->objectName() + QStringLiteral("-resume"));
        auto *row = new QHBoxLayout(resumeRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new ui::SymbolView(inputs.resumeSymbol, 13, ui::NamedColor::VAccentText, resumeRow));
        auto *text = new FigureText(inputs.resumeText, ui::NamedColor::VAccentText, Qt::AlignLeft, resumeRow);
        text->setObjectName(cell->objectName() + QStringLiteral("-resume-text"));
        text->setFont(ui::VarnelTheme::font(13, QFont::DemiBold));
        row->addWidget(text);
        resumeRow->setAccessibleName(text->text());
        below->addWidget(resumeRow);
    } else {
        // Only in-progress records come without a position.
        QWidget *chip = learning_dashboard_detail::statusChip(
            QStringLiteral("play.circle.fill"), tr("In progress"), ui::NamedColor::VAccentText, 0.11, cell);
        chip->setObjectName(cell->objectName() + QStringLiteral("-status"));
        below->addWidget(chip);
    }
    below->addStretch(1);
    layout->addLayout(below);
    return cell;
}

QWidget *LearningDashboardView::recentHeader(qsizetype count, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the spare width to the title, which pushes the count capsule to the
    // right edge.
    layout->addWidget(ui::makeSectionTitle(tr("Recently viewed"), header), 1);
    auto *capsule = new ui::RoundedSurface(ui::NamedColor::VAccentSoft, 0, header);
    capsule->setObjectName(QStringLiteral("learning-recent-count"));
    capsule->setShape(ui::RoundedSurface::Shape::Capsule);
    capsule->setAccessibleName(tr("%1 recently viewed Lernits").arg(count));
    auto *capsuleLayout = new QHBoxLayout(capsule);
    capsuleLayout->setContentsMargins(9, 5, 9, 5);
    auto *number = new FigureText(QLocale().toString(count), ui::NamedColor::VAccentText, Qt::AlignCenter, capsule);
    number->setObjectName(QStringLiteral("learning-recent-count-text"));
    number->setFont(ui::VarnelTheme::font(13, QFont::Bold));
    capsuleLayout->addWidget(number);
    layout->addWidget(capsule, 0, Qt::AlignVCenter);
    return header;
}

// Takes a widget off the page at once but destroys it later, from the event loop. This matters
// when a rebuild is set off by a click on the very card that goes away. Null is accepted, so
// callers need not check. After this call nothing else may own or delete the widget.
void LearningDashboardView::retire(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr); // its layout lets go of it now
    widget->deleteLater();
}

// Finds out which optional lines occur anywhere in the list, since all rows share one height. If
// one entry has only an instructor and another only a summary, both flags are set. The loop ends
// early once nothing more can change.
LearningDashboardView::RowShape LearningDashboardView::rowShape(const QList<ListEntry> &entries)
{
    RowShape shape;
    for (const ListEntry &entry : entries) {
        shape.instructor = shape.instructor || entry.inputs.lernit.hasInstructorName();
        shape.summary = shape.summary || !entry.inputs.lernit.displaySummary().isEmpty();
        if (shape.instructor && shape.summary)
            break;
    }
    return shape;
}

// Measures real cells filled with the tallest content the shape allows, so no height has to be
// kept in step with the card's layout by hand. If the two kinds came to 400 and 408 pixels, the
// row would get 408.
int LearningDashboardView::continueRowHeight(int columnWidth, RowShape shape)
{
    // Both kinds of line below the card (a resume text, the status chip) are measured: the row
    // holds the taller.
    CardInputs inputs;
    inputs.lernit = ui::LernitCard::tallestLernit({.instructor = shape.instructor, .summary = shape.summary});
    inputs.saved = true;
    int height = 0;
    for (const bool resumes : {true, false}) {
        inputs.resumes = resumes;
        inputs.resumeText = resumes ? LearningDashboardModel::resumeText({}) : QString();
        inputs.resumeSymbol = QStringLiteral("play.circle.fill");
        // The prototype has no parent and is never shown, so the unique_ptr must delete it. The id
        // 0 only ends up in object names.
        const std::unique_ptr<QWidget> prototype(continueCard(inputs, 0, nullptr));
        height = std::max(height, prototype->heightForWidth(columnWidth));
    }
    return height;
}

// Needs the card alone, as recent entries have no line below it. It uses no member of the page, so
// the grid's callback can call it without capturing this.
int LearningDashboardView::recentRowHeight(int columnWidth, RowShape shape)
{
    const ui::LernitCard prototype(
        ui::LernitCard::tallestLernit({.instructor = shape.instructor, .summary = shape.summary}), std::nullopt,
        ui::SavedOnDevice::Yes);
    return prototype.heightForWidth(columnWidth);
}

ui::VirtualCardGrid *LearningDashboardView::makeGrid(const QString &identifier, QWidget *parent) const
{
    auto *grid = new ui::VirtualCardGrid(320, 460, parent);
    grid->setObjectName(identifier);
    grid->setSpacing(learning_dashboard_detail::kGridSpacing);
    return grid;
}

// Ends in one of three ways: an empty list swaps the grid for a panel, an unchanged list leaves
// the grid alone, and a changed list is laid out again with as many of the existing cards as
// possible.
void LearningDashboardView::fillContinue(
    const QList<LearningDashboardModel::ResolvedRecord> &items, const QSet<qint64> &savedIDs)
{
    QWidget *section = m_continueLayout->parentWidget();
    if (items.isEmpty()) {
        retire(m_continueGrid);
        // The entries must go together with the grid. The loop further down asks the grid for the
        // cards of the old entries, and a new grid has none of them.
        m_continueEntries.clear();
        if (m_continueEmpty)
            return;
        auto *empty = new ui::ContentUnavailableView(
            QStringLiteral("play.circle"), ui::NamedColor::VInkSecondary, tr("Nothing in progress yet"), section);
        empty->setObjectName(QStringLiteral("learning-continue-empty"));
        empty->setDescription(tr("Open a video or document inside a Lernit and it will appear here, ready to resume "
                                 "where you stopped."));
        auto *panel = new ui::RoundedSurface(ui::NamedColor::VSurface, 18, section);
        panel->setMinimumHeight(230);
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->addWidget(empty);
        m_continueLayout->addWidget(panel);
        m_continueEmpty = panel;
        return;
    }
    retire(m_continueEmpty);
    QList<ListEntry> entries;
    entries.reserve(items.size());
    for (const LearningDashboardModel::ResolvedRecord &item : items)
        entries.append({item.record.lernitID, cardInputs(item, savedIDs)});
    // The comparison includes the order, so two entries that merely swap places go on to the steps
    // below, where their cards can still be reused.
    if (m_continueGrid && entries == m_continueEntries)
        return; // the grid stays as laid out
    const bool fresh = !m_continueGrid;
    if (fresh) {
        m_continueGrid = makeGrid(QStringLiteral("learning-continue-grid"), section);
        m_continueLayout->addWidget(m_continueGrid);
    }
    // Made cards whose content and action are unchanged are carried over; the others go now.
    QHash<qint64, const CardInputs *> wanted;
    // The map points into entries, which must therefore stay untouched until the loop that uses
    // the map is over.
    wanted.reserve(entries.size());
    for (const ListEntry &entry : std::as_const(entries))
        wanted.insert(entry.lernitID, &entry.inputs);
    // Runs over the old entries, whose positions match the cards the grid still holds, so it has
    // to come before m_continueEntries is replaced. Cards are matched by id and not by position:
    // when 7, 8 becomes 8, 7, 9 with the same content, the first two cards are kept and only 9
    // needs a new one.
    for (qsizetype index = 0; index < m_continueEntries.size(); ++index) {
        QWidget *card = m_continueGrid->takeCard(index);
        if (!card)
            continue;
        const ListEntry &old = m_continueEntries.at(index);
        const CardInputs *now = wanted.value(old.lernitID);
        if (now && *now == old.inputs)
            m_continueKept.insert(old.lernitID, card);
        else
            retire(card);
    }
    // The callback given to setCards() reads this member by index and can run after this method
    // has returned, so the list has to be stored before that call.
    m_continueEntries = std::move(entries);
    const RowShape shape = rowShape(m_continueEntries);
    // The height depends only on the width and the shape. While the shape stays the same, the
    // function set earlier remains right and is not set again.
    if (fresh || shape != m_continueShape) {
        m_continueShape = shape;
        m_continueGrid->setRowHeight([this, shape](int width) { return continueRowHeight(width, shape); });
    }
    m_continueGrid->setCards(m_continueEntries.size(), [this](qsizetype index, QWidget *parent) -> QWidget * {
        const ListEntry &entry = m_continueEntries.at(index);
        // take() removes the card from the map, so it is handed out once and the clean-up below
        // retires only what is left. Later requests find the map empty and build a new card.
        if (QWidget *kept = m_continueKept.take(entry.lernitID))
            return kept;
        return continueCard(entry.inputs, entry.lernitID, parent);
    });
    // Kept cards the grid did not ask for (out of view now, or the grid is hidden) are not needed.
    for (QWidget *unused : std::as_const(m_continueKept))
        retire(unused);
    // The retired cards are about to be deleted, so their pointers must not stay in the map for a
    // later request to pick up.
    m_continueKept.clear();
}

// Unlike the continue list, a changed list here is not matched card by card: the whole section is
// retired and built again. When nothing was viewed, no section exists at all.
void LearningDashboardView::fillRecent(
    const QList<LearningDashboardModel::ResolvedRecord> &recent, const QSet<qint64> &savedIDs)
{
    QList<ListEntry> entries;
    for (const LearningDashboardModel::ResolvedRecord &item : recent)
        entries.append({item.record.lernitID, cardInputs(item, savedIDs)});
    if (m_recentSection && entries == m_recentEntries)
        return;
    retire(m_recentSection);
    // Stored as a copy, because the local list is still needed for the row shape and is then moved
    // into the callback's own list.
    m_recentEntries = entries;
    if (recent.isEmpty())
        return;
    QWidget *recentSection = new QWidget(m_lists);
    recentSection->setObjectName(QStringLiteral("learning-recent-section"));
    auto *recentLayout = new QVBoxLayout(recentSection);
    recentLayout->setContentsMargins(0, 0, 0, 0);
    recentLayout->setSpacing(12);
    // An invisible mark at the top of the section, whose position recentScrollTarget() reads. The
    // layout spacing of 12 follows it, so the title comes to rest a little below the top edge
    // after scrolling.
    auto *anchor = new QWidget(recentSection);
    anchor->setObjectName(QStringLiteral("learning-recent"));
    anchor->setFixedHeight(0);
    m_recentAnchor = anchor;
    recentLayout->addWidget(anchor);
    recentLayout->addWidget(recentHeader(recent.size(), recentSection));
    ui::VirtualCardGrid *grid = makeGrid(QStringLiteral("learning-recent-grid"), recentSection);
    const RowShape shape = rowShape(entries);
    grid->setRowHeight([shape](int width) { return recentRowHeight(width, shape); });
    // The callback owns its entries instead of reading m_recentEntries, which the next change
    // overwrites while this grid may still be waiting to be deleted. Copies of the callback share
    // the one list. The row shape has to be taken before this line, as the move empties the local
    // list.
    const auto shared = std::make_shared<const QList<ListEntry>>(std::move(entries));
    grid->setCards(shared->size(), [this, shared](qsizetype index, QWidget *parent) -> QWidget * {
        const ListEntry &entry = shared->at(index);
        QWidget *card = lernitCard(entry.inputs, parent);
        card->setObjectName(QStringLiteral("recent-%1").arg(entry.lernitID));
        const catalogue::Lernit lernit = entry.inputs.lernit;
        // Opens the Lernit without a component to resume at, even if the entry has a stored
        // position; only the continue cards pass one on.
        connect(static_cast<QAbstractButton *>(card), &QAbstractButton::clicked, this,
            [this, lernit] { openLernit(lernit, std::nullopt); });
        return card;
    });
    recentLayout->addWidget(grid);
    m_listsLayout->addWidget(recentSection);
    m_recentSection = recentSection;
}

} // namespace learner
