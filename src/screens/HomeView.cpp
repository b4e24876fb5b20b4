/*
 * Lays out the Home page as a fixed column of slots and refills a slot when the model signals that
 * its data changed. Each rebuild empties its slot, reads the model again and adds at most one
 * widget, so the order of the blocks does not depend on which signal comes first. Position updates
 * take a lighter path that changes texts in place. Crossing the wide limit rebuilds the slots,
 * because the choice between grid and list is made while building. Clicks end in a page pushed on
 * the enclosing NavigationStack, and without one they do nothing.
 */
#include "HomeView.h"

#include "AccountButton.h"
#include "CompactLernitRow.h"
#include "ContinueLearningCard.h"
#include "CourseDetailView.h"
#include "EnrolledLernitsView.h"
#include "FeaturedCourseCard.h"
#include "FeaturedLernitCard.h"
#include "HomeTexts.h"
#include "ScreenScaffold.h"
#include "account/AuthenticationStore.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CourseStore.h"
#include "catalogue/FeaturedStore.h"
#include "core/DetachedTasks.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "ui/AppLinks.h"
#include "ui/DynamicTypeSize.h"
#include "ui/MotionPreference.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/CardButton.h"
#include "ui/views/ClampedText.h"
#include "ui/views/NavigationStack.h"
#include "ui/views/ScreenHeader.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/SectionTitle.h"
#include "ui/views/SymbolButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/VarnelLogo.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

namespace {

constexpr int kHomeWideWidth = 700;
// The row limits cap only the widgets built. The counts beside the titles come from the whole
// list, so 9 enrolled Lernits show "View all (9)" above 6 rows.
constexpr qsizetype kHomeEnrolledRows = 6;
constexpr qsizetype kHomeRecentRows = 6;
constexpr qsizetype kHomeOfflineRows = 4;

// Gives a slot the layout that clearSlot and the rebuild methods use without a null check, so
// every slot has to pass through here before the first rebuild. Zero margins and spacing keep the
// slot from adding to the gaps of the column.
QVBoxLayout *homeSlotLayout(QWidget *slot)
{
    auto *layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A card that only shows (no action): the theme's outlined surface or the brand gradient.
ui::CardButton *homeStaticCard(NamedColor fill, QWidget *parent)
{
    // CardButton brings button behaviour, which is switched off here: no keyboard focus, a plain
    // arrow cursor, and mouse events that pass through the card and its children to the widget
    // beneath.
    auto *card = new ui::CardButton(fill, 18, NamedColor::VControlBorder, parent);
    card->setFocusPolicy(Qt::NoFocus);
    card->setCursor(Qt::ArrowCursor);
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    return card;
}

} // namespace

// The model is created in the initialiser list because makeHeader already reads its stores. After
// that the order matters: the scaffold gives the column, the column takes the slots and the
// Explore card, and only then can applyLayout fill them.
HomeView::HomeView(Stores stores, Navigator &navigator, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VCanvas, 0, parent), m_model(new HomeModel(stores, this)), m_navigator(navigator)
{
    setObjectName(QStringLiteral("home-view"));
    setFocusPolicy(Qt::ClickFocus);
    m_scroll = buildScreenScaffold(this, makeHeader(), QStringLiteral("home-scroll"));
    QWidget *column = m_scroll->columnWidget();
    QVBoxLayout *stack = m_scroll->column();
    // The slots stay for the life of the page and only their contents are replaced. That keeps the
    // blocks in the order of the loop below, even when one is hidden and comes back later.
    m_continueSlot = new QWidget(column);
    homeSlotLayout(m_continueSlot);
    m_enrolledSlot = new QWidget(column);
    homeSlotLayout(m_enrolledSlot);
    m_recentSlot = new QWidget(column);
    homeSlotLayout(m_recentSlot);
    m_offlineSlot = new QWidget(column);
    homeSlotLayout(m_offlineSlot);
    m_featuredSlot = new QWidget(column);
    homeSlotLayout(m_featuredSlot);
    for (QWidget *slot : {m_continueSlot, m_enrolledSlot, m_recentSlot, m_offlineSlot, m_featuredSlot})
        stack->addWidget(slot);

    // The Explore card is not a slot: it is built once, and updateExplore changes only its summary
    // text, which starts empty.
    ui::CardButton *explore = homeStaticCard(NamedColor::VSurface, column);
    explore->setObjectName(QStringLiteral("home-explore"));
    auto *exploreStack = new QVBoxLayout(explore);
    exploreStack->setContentsMargins(16, 16, 16, 16);
    exploreStack->setSpacing(8);
    exploreStack->addWidget(ui::makeSectionTitle(tr("Explore Varnel"), explore));
    m_exploreSummary
        = ui::makeText({}, VarnelTheme::font(ui::TextStyle::Subheadline), NamedColor::VInkSecondary, 0, explore);
    m_exploreSummary->setObjectName(QStringLiteral("home-explore-summary"));
    exploreStack->addWidget(m_exploreSummary);
    stack->addWidget(explore);
    stack->addStretch(1);

    // The enrolled block listens to two signals because it depends on both the list and the
    // session. Signing in with an unchanged, empty list must still bring up the no-enrolments
    // card.
    connect(m_model, &HomeModel::continueChanged, this, &HomeView::rebuildContinue);
    connect(m_model, &HomeModel::progressChanged, this, &HomeView::updateProgressTexts);
    connect(m_model, &HomeModel::recentChanged, this, &HomeView::rebuildRecent);
    connect(m_model, &HomeModel::enrolledChanged, this, &HomeView::rebuildEnrolled);
    connect(m_model, &HomeModel::signedInChanged, this, &HomeView::rebuildEnrolled);
    connect(m_model, &HomeModel::offlineChanged, this, &HomeView::rebuildOffline);
    connect(m_model, &HomeModel::featuredChanged, this, &HomeView::rebuildFeatured);
    connect(m_model, &HomeModel::summaryChanged, this, &HomeView::updateExplore);

    // QKeySequence::Refresh stands for the platform's own refresh key, F5 on Windows, and Ctrl+R
    // is registered beside it.
    for (const QKeySequence &keys : {QKeySequence(QKeySequence::Refresh), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *reload = new QShortcut(keys, this);
        connect(reload, &QShortcut::activated, this, &HomeView::refreshNow);
    }

    // Forced, so that the margins are set and the slots get their first contents whatever the
    // width is at this point.
    applyLayout(true);
}

// The model, a child, cancels the start-up chain as it goes.
HomeView::~HomeView() = default;

// Runs inside the constructor before m_scroll is set. The buttons are only connected here, and
// their handlers run on later clicks, when the scroll area exists.
ui::ScreenHeader *HomeView::makeHeader()
{
    auto *header = new ui::ScreenHeader(tr("Home"), this);
    header->setObjectName(QStringLiteral("home-header"));
    header->title()->setObjectName(QStringLiteral("home-title"));
    auto *logoButton = new ui::CardButton(NamedColor::VSurface, 10, NamedColor::VSurface, header);
    logoButton->setObjectName(QStringLiteral("home-logo-button"));
    // The button shows only a logo, so this name is what a screen reader has to announce.
    logoButton->setAccessibleName(tr("Scroll to top"));
    logoButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *logoLayout = new QHBoxLayout(logoButton);
    logoLayout->setContentsMargins(4, 4, 4, 4);
    logoLayout->addWidget(new ui::VarnelLogo(ui::VarnelLogo::Form::Compact, logoButton));
    connect(logoButton, &QAbstractButton::clicked, this, &HomeView::scrollToTop);
    header->addLeading(logoButton);
    m_refresh
        = new ui::SymbolButton(QStringLiteral("arrow.clockwise"), 17, NamedColor::VAccentText, QSize(40, 40), header);
    m_refresh->setObjectName(QStringLiteral("home-refresh-button"));
    m_refresh->setAccessibleName(tr("Refresh catalogue"));
    m_refresh->setToolTip(tr("Refresh catalogue (Ctrl+R)"));
    connect(m_refresh, &QAbstractButton::clicked, this, &HomeView::refreshNow);
    header->addTrailing(m_refresh);
    m_account = new AccountButton(m_model->stores().authentication, m_navigator, 40, header);
    header->addTrailing(m_account);
    return header;
}

// Chooses between wide and narrow and rebuilds the page when the choice changes. Resizing from 800
// to 750 keeps the wide layout and returns early; going on to 690 switches to narrow and rebuilds.
// Without the early return every resize step would recreate the rows and cards.
void HomeView::applyLayout(bool force)
{
    const bool wide = width() >= kHomeWideWidth && !ui::isAccessibilitySize(ui::currentDynamicTypeSize());
    if (!force && wide == m_wide && m_layoutApplied)
        return;
    // Set before rebuildAll, because makeListSection reads m_wide to choose between grid and list.
    m_wide = wide;
    m_layoutApplied = true;
    m_scroll->setMargins(18, wide ? 32 : 20, 18);
    m_scroll->column()->setSpacing(wide ? 22 : 16);
    rebuildAll();
}

// Refills the whole page from the model's present state. The first pass raises m_rebuilds by five,
// as updateExplore does not count. A later pass raises it by four if the continue card can stay in
// place.
void HomeView::rebuildAll()
{
    rebuildContinue();
    rebuildEnrolled();
    rebuildRecent();
    rebuildOffline();
    rebuildFeatured();
    updateExplore();
}

// Empties a slot but keeps the slot and its layout for the next rebuild. The widgets are deleted
// at once, not later, so pointers to them are invalid when this returns: m_continue must be reset
// by its caller, while the QPointers in m_progressRows turn null by themselves.
void HomeView::clearSlot(QWidget *slot)
{
    QLayout *layout = slot->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        // A layout item does not own its widget, so deleting the item alone would leave the widget
        // alive as a child of the slot.
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
}

// Updates the continue card in place where it can and replaces it otherwise. The in-place path
// keeps the widget, and with it any keyboard focus, through the frequent position updates. If the
// Lernit differs in any way its equality covers, the card is built anew.
void HomeView::rebuildContinue()
{
    const std::optional<HomeModel::ContinueTarget> target = m_model->continueTarget();
    // The same Lernit and component: the card takes the new state in place.
    if (m_continue && target && m_continue->lernit() == target->lernit
        && m_continue->position().key() == target->position.key()) {
        m_continue->setPosition(target->position);
        return;
    }
    // Counted only from here on, so in-place updates do not appear in rebuildCount.
    ++m_rebuilds;
    clearSlot(m_continueSlot);
    // clearSlot has just deleted the card. Without this reset, the next call would compare against
    // a deleted widget when no target is left.
    m_continue = nullptr;
    if (target) {
        m_continue = new ContinueLearningCard(target->position, target->lernit, m_continueSlot);
        // The handler reads the card when clicked instead of holding a copy from when it was
        // built, so it follows the positions set in place since then.
        connect(m_continue, &QAbstractButton::clicked, this, [this] {
            if (m_continue)
                openLernit(m_continue->lernit(), m_continue->position().componentID);
        });
        m_continueSlot->layout()->addWidget(m_continue);
        return;
    }
    // m_continue stays null while this card shows, so the next call with a target takes the full
    // rebuild and replaces it.
    ui::CardButton *start = homeStaticCard(NamedColor::VSurface, m_continueSlot);
    start->setBrandFill();
    start->setObjectName(QStringLiteral("home-start-learning"));
    auto *stack = new QVBoxLayout(start);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(8);
    stack->addWidget(new ui::SymbolLabel(QStringLiteral("play.circle.fill"), tr("Start learning"),
        VarnelTheme::font(17, QFont::Bold), NamedColor::VOnBrand, start));
    stack->addWidget(ui::makeText(tr("Open a Lernit and this card will bring you straight back to where you stopped."),
        VarnelTheme::font(ui::TextStyle::Subheadline), NamedColor::VOnBrandMuted, 0, start));
    m_continueSlot->layout()->addWidget(start);
}

// Makes a row for the enrolled and recent blocks and registers it for progress updates. The
// progress text is read once here; afterwards updateProgressTexts keeps it current.
CompactLernitRow *HomeView::makeLernitRow(const catalogue::Lernit &lernit, QWidget *parent)
{
    auto *row = new CompactLernitRow(lernit, m_model->progressText(lernit.id()), m_model->stores().covers, parent);
    // The Lernit is captured by value, so a click does not depend on the list the row was built
    // from, which may have been replaced by then.
    connect(row, &QAbstractButton::clicked, this, [this, lernit] { openLernit(lernit); });
    m_progressRows.append(row);
    return row;
}

// Has three outcomes: hidden when signed out, the no-enrolments card for an empty list, or a
// clickable header over the first rows. The slot is cleared before the session is checked, so
// signing out also removes the rows of the account.
void HomeView::rebuildEnrolled()
{
    ++m_rebuilds;
    clearSlot(m_enrolledSlot);
    m_enrolledSlot->setVisible(m_model->isSignedIn());
    // Asks about the slot's own hidden state, not isVisible(), which is false for every child
    // while the page itself is not shown. With isVisible() the rebuild from the constructor would
    // leave the block empty.
    if (!m_enrolledSlot->isVisibleTo(this) && m_enrolledSlot->isHidden())
        return;
    const QList<catalogue::Lernit> &enrolled = m_model->enrolledList();
    if (enrolled.isEmpty()) {
        ui::CardButton *card = homeStaticCard(NamedColor::VSurface, m_enrolledSlot);
        card->setObjectName(QStringLiteral("home-no-enrolments"));
        auto *stack = new QVBoxLayout(card);
        stack->setContentsMargins(16, 16, 16, 16);
        stack->setSpacing(8);
        stack->addWidget(new ui::SymbolLabel(QStringLiteral("person.crop.circle.badge.questionmark"),
            tr("No Lernits on your account yet"), VarnelTheme::font(17, QFont::DemiBold), NamedColor::VInk, card));
        stack->addWidget(
            ui::makeText(tr("You’re signed in, and Varnel reports no Lernits for this account. Browsing the "
                            "full catalogue works without one — enrolled Lernits appear here once your "
                            "account has them."),
                VarnelTheme::font(ui::TextStyle::Subheadline), NamedColor::VInkSecondary, 0, card));
        m_enrolledSlot->layout()->addWidget(card);
        return;
    }
    auto *block = new QWidget(m_enrolledSlot);
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto *header = new ui::CardButton(NamedColor::VCanvas, 8, NamedColor::VCanvas, block);
    header->setObjectName(QStringLiteral("home-enrolled-lernits"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 10, 0, 10);
    headerRow->setSpacing(8);
    headerRow->addWidget(
        ui::makeText(tr("Your Lernits"), VarnelTheme::font(20, QFont::Bold), NamedColor::VAccentText, 1, header));
    headerRow->addStretch(1);
    auto *viewAll = ui::makeText(
        homeViewAllText(enrolled.size()), VarnelTheme::font(ui::TextStyle::Body), NamedColor::VAccentText, 1, header);
    viewAll->setObjectName(QStringLiteral("home-enrolled-view-all"));
    headerRow->addWidget(viewAll);
    headerRow->addWidget(new ui::SymbolView(QStringLiteral("chevron.right"), 15, NamedColor::VAccentText, header));
    // The header is one button made of several labels, so it gets a single spoken name such as
    // "Your Lernits, View all (9)".
    header->setAccessibleName(tr("Your Lernits, %1").arg(homeViewAllText(enrolled.size())));
    connect(header, &QAbstractButton::clicked, this, &HomeView::openEnrolledList);
    stack->addWidget(header);
    // The shorter of the limit and the list decides: 4 Lernits give 4 rows, 9 give 6.
    for (qsizetype i = 0; i < std::min(kHomeEnrolledRows, enrolled.size()); ++i) {
        CompactLernitRow *row = makeLernitRow(enrolled[i], block);
        row->setObjectName(QStringLiteral("home-enrolled-row-") + QString::number(enrolled[i].id()));
        stack->addWidget(row);
    }
    m_enrolledSlot->layout()->addWidget(block);
}

// Builds a titled section with a count badge over the given rows. The count is passed separately
// because it may exceed the rows: 8 recent Lernits show the badge 8 over 6 rows. The caller adds
// the returned section to its slot.
QWidget *HomeView::makeListSection(const QString &title, qsizetype count, const QList<QWidget *> &rows, QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->addWidget(ui::makeSectionTitle(title, section), 1);
    auto *badge = new ui::RoundedSurface(NamedColor::VAccentSoft, 11, section);
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(9, 4, 9, 4);
    auto *number
        = ui::makeText(QString::number(count), VarnelTheme::font(13, QFont::Bold), NamedColor::VAccentText, 1, badge);
    number->setObjectName(QStringLiteral("home-section-count"));
    badgeRow->addWidget(number);
    header->addWidget(badge, 0, Qt::AlignVCenter);
    stack->addLayout(header);
    // The grid fills row by row with two equal columns: row index 3 lands in grid row 1, column 1,
    // and an odd last row stands alone on the left.
    if (m_wide) {
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(24);
        grid->setVerticalSpacing(0);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        grid->setColumnMinimumWidth(0, 240);
        grid->setColumnMinimumWidth(1, 240);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // The rows arrive as children of the slot. Under the section they are deleted together
            // with it when clearSlot removes that one widget.
            rows[i]->setParent(section);
            grid->addWidget(rows[i], int(i / 2), int(i % 2), Qt::AlignTop);
        }
        stack->addLayout(grid);
    } else {
        auto *list = new QVBoxLayout;
        list->setSpacing(0);
        for (QWidget *row : rows) {
            row->setParent(section);
            list->addWidget(row);
        }
        stack->addLayout(list);
    }
    return section;
}

// The model returns a fresh list on each call, so it is read once and used for the visibility, the
// rows and the count, which therefore agree.
void HomeView::rebuildRecent()
{
    ++m_rebuilds;
    clearSlot(m_recentSlot);
    const QList<catalogue::Lernit> recent = m_model->recentLernits();
    // Hiding the slot, not just leaving it empty, also takes away the column spacing around it.
    m_recentSlot->setVisible(!recent.isEmpty());
    if (recent.isEmpty())
        return;
    QList<QWidget *> rows;
    for (qsizetype i = 0; i < std::min(kHomeRecentRows, recent.size()); ++i) {
        CompactLernitRow *row = makeLernitRow(recent[i], m_recentSlot);
        row->setObjectName(QStringLiteral("home-recent-row-") + QString::number(recent[i].id()));
        rows.append(row);
    }
    QWidget *section = makeListSection(tr("Recently opened"), recent.size(), rows, m_recentSlot);
    section->setObjectName(QStringLiteral("home-recently-opened"));
    m_recentSlot->layout()->addWidget(section);
}

// The offline rows are plain widgets without a click handler, and they are not registered for
// progress updates. They are built from the download records alone, so they need no Lernit to
// resolve.
void HomeView::rebuildOffline()
{
    ++m_rebuilds;
    clearSlot(m_offlineSlot);
    const QList<learning::DownloadedComponentRecord> &records = m_model->offlineRecords();
    m_offlineSlot->setVisible(!records.isEmpty());
    if (records.isEmpty())
        return;
    QList<QWidget *> rows;
    for (qsizetype i = 0; i < std::min(kHomeOfflineRows, records.size()); ++i) {
        const learning::DownloadedComponentRecord &record = records[i];
        auto *row = new QWidget(m_offlineSlot);
        row->setObjectName(QStringLiteral("home-offline-row-") + record.id());
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(10);
        auto *symbol = new ui::SymbolView(record.component.symbolName(), 17, NamedColor::VAccent, row);
        // A fixed width lines up the titles even if the symbols of different component kinds vary
        // in width.
        symbol->setFixedWidth(24);
        line->addWidget(symbol);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(ui::makeText(
            record.component.displayTitle(), VarnelTheme::font(15, QFont::DemiBold), NamedColor::VInk, 1, row));
        texts->addWidget(ui::makeText(
            record.lernitTitle, VarnelTheme::font(ui::TextStyle::Caption), NamedColor::VInkSecondary, 1, row));
        line->addLayout(texts, 1);
        auto *done = new ui::SymbolView(QStringLiteral("arrow.down.circle.fill"), 17, NamedColor::VSuccess, row);
        // The symbol alone carries the downloaded state, so it is given words for screen readers.
        done->setAccessibleName(tr("Downloaded"));
        line->addWidget(done);
        rows.append(row);
    }
    QWidget *section = makeListSection(tr("Available offline"), records.size(), rows, m_offlineSlot);
    section->setObjectName(QStringLiteral("home-available-offline"));
    m_offlineSlot->layout()->addWidget(section);
}

// Builds up to two rows, Lernits and then Courses, and leaves out a kind that has no picks. The
// arrangement follows the text size and not m_wide: a narrow page at normal text size still gets
// the sideways rows.
void HomeView::rebuildFeatured()
{
    ++m_rebuilds;
    clearSlot(m_featuredSlot);
    m_featuredSlot->setVisible(m_model->hasFeatured());
    if (!m_model->hasFeatured())
        return;
    const bool stacked = ui::isAccessibilitySize(ui::currentDynamicTypeSize());
    const FeaturedLayout layout = stacked ? FeaturedLayout::Stacked : FeaturedLayout::Row;
    auto *block = new QWidget(m_featuredSlot);
    block->setObjectName(QStringLiteral("home-featured"));
    block->setAccessibleName(tr("Featured on Varnel"));
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(ui::makeSectionTitle(tr("Featured on Varnel"), block));
    titles->addWidget(ui::makeText(tr("The picks from the %1 home page.").arg(ui::platformHostName()),
        VarnelTheme::font(ui::TextStyle::Caption), NamedColor::VInkSecondary, 0, block));
    stack->addLayout(titles);

    // Adds one titled group of cards to the block, as a full-width list when stacked or a sideways
    // strip otherwise. It captures local variables by reference and is only valid inside this
    // method.
    const auto addRow = [&](const QString &title, const QString &identifier, const QList<QWidget *> &cards) {
        auto *rowStack = new QVBoxLayout;
        rowStack->setSpacing(8);
        rowStack->addWidget(
            ui::makeText(title, VarnelTheme::font(15, QFont::DemiBold), NamedColor::VInkSecondary, 1, block));
        if (stacked) {
            auto *list = new QVBoxLayout;
            list->setSpacing(10);
            for (QWidget *card : cards) {
                card->setParent(block);
                list->addWidget(card);
            }
            rowStack->addLayout(list);
        } else {
            auto *scroll = new QScrollArea(block);
            scroll->setObjectName(identifier);
            // A row without scroll bars: its focused card scrolls itself into view.
            scroll->setFocusPolicy(Qt::NoFocus);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Lets the strip grow to the width of the viewport when there are few cards; the
            // stretch at its end then takes the spare room and keeps the cards at the left.
            scroll->setWidgetResizable(true);
            scroll->viewport()->setAutoFillBackground(false);
            auto *strip = new QWidget(scroll);
            strip->setAutoFillBackground(false);
            auto *line = new QHBoxLayout(strip);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            int height = 0;
            for (QWidget *card : cards) {
                card->setParent(strip);
                line->addWidget(card, 0, Qt::AlignTop);
                // The strip must be as high as its tallest card, measured at the fixed card width.
                // Cards of 210 and 236 give 236; a lower value would cut off the taller card, with
                // no vertical scroll bar to reach the rest.
                height = std::max(height, card->heightForWidth(FeaturedLernitCard::rowCardWidth));
            }
            line->addStretch(1);
            scroll->setWidget(strip);
            scroll->setFixedHeight(height);
            rowStack->addWidget(scroll);
        }
        stack->addLayout(rowStack);
    };
    if (!m_model->featuredLernits().isEmpty()) {
        QList<QWidget *> cards;
        for (const catalogue::Lernit &lernit : m_model->featuredLernits()) {
            auto *card = new FeaturedLernitCard(lernit, layout, m_model->stores().covers, block);
            connect(card, &QAbstractButton::clicked, this, [this, lernit] { openLernit(lernit); });
            cards.append(card);
        }
        addRow(tr("Lernits"), QStringLiteral("home-featured-lernits"), cards);
    }
    if (!m_model->featuredCourses().isEmpty()) {
        QList<QWidget *> cards;
        for (const catalogue::VarnelCourse &course : m_model->featuredCourses()) {
            auto *card = new FeaturedCourseCard(course, layout, m_model->stores().covers, block);
            connect(card, &QAbstractButton::clicked, this, [this, course] { openCourse(course); });
            cards.append(card);
        }
        addRow(tr("Courses"), QStringLiteral("home-featured-courses"), cards);
    }
    m_featuredSlot->layout()->addWidget(block);
}

void HomeView::updateExplore()
{
    m_exploreSummary->setText(m_model->catalogueSummary());
}

// The light path for position updates: the rows stay and only their trailing texts are read again,
// so focus and scroll position are not disturbed and m_rebuilds does not change.
void HomeView::updateProgressTexts()
{
    // Rebuilds delete rows without removing them from this list. The null entries have to go
    // first, because the loop below uses each pointer unchecked.
    m_progressRows.removeIf([](const QPointer<CompactLernitRow> &row) { return row.isNull(); });
    for (const QPointer<CompactLernitRow> &row : std::as_const(m_progressRows))
        row->setTrailing(m_model->progressText(row->lernit().id()));
}

// Opens the page of a Lernit on top of this one. The rows and featured cards pass no component;
// the continue card passes the component of its position. The navigator may return no page, and
// then nothing is pushed.
void HomeView::openLernit(const catalogue::Lernit &lernit, std::optional<qint64> resumeComponentID)
{
    ui::NavigationStack *stack = ui::NavigationStack::of(this);
    if (!stack)
        return;
    LernitPageRequest request {lernit, tr("Back to Home"), std::nullopt, resumeComponentID};
    if (QWidget *page = m_navigator.lernitPage(request))
        stack->push(page);
}

void HomeView::openCourse(const catalogue::VarnelCourse &course)
{
    // The page is created only once a stack is found, so none is left without an owner.
    if (ui::NavigationStack *stack = ui::NavigationStack::of(this))
        stack->push(
            new CourseDetailView(course, m_model->stores().catalog, m_model->stores().authentication, m_navigator));
}

void HomeView::openEnrolledList()
{
    if (ui::NavigationStack *stack = ui::NavigationStack::of(this))
        stack->push(new EnrolledLernitsView(
            m_model->stores().authentication, m_model->stores().catalog, m_model->stores().covers, m_navigator));
}

// Jumps straight to the top when reduced motion is on, and otherwise glides there within 450
// milliseconds.
void HomeView::scrollToTop()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (ui::reduceMotion()) {
        bar->setValue(0);
        return;
    }
    // No start value is set, so the animation begins at the bar's current position. It deletes
    // itself when it stops, and as a child of the bar it also goes if the page is destroyed
    // halfway.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(450);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HomeView::refreshNow()
{
    m_model->refreshNow();
}

// The layout is checked on every show, since the text size may have changed while the page was
// hidden.
void HomeView::showEvent(QShowEvent *event)
{
    ui::RoundedSurface::showEvent(event);
    applyLayout(false);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They do not count as a new appearance, so the start-up chain is not run again.
    if (event->spontaneous())
        return;
    m_model->startUp();
}

void HomeView::resizeEvent(QResizeEvent *event)
{
    ui::RoundedSurface::resizeEvent(event);
    applyLayout(false);
}

} // namespace screens
