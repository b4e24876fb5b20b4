/*
 * Switches a window between a welcome page and a splitter with sidebar and detail column, and
 * rebuilds the detail column whenever the router's tab changes. updateGate() picks the page; the
 * main interface is built only when first needed, so its widget pointers stay null until then. A
 * sidebar click builds no screen itself: setSelection() sets the router's tab, tabChanged leads to
 * showTab(), and that builds the screen and marks the row again through syncSidebar(). Since the
 * router belongs to the stores, windows on the same stores change section together.
 */
#include "RootView.h"

#include "AppNavigator.h"
#include "app/AppStores.h"
#include "learner/views/LearningDashboardView.h"
#include "learner/views/LibraryView.h"
#include "screens/CoursesView.h"
#include "screens/DiscoverView.h"
#include "screens/HomeView.h"
#include "screens/WelcomeRules.h"
#include "screens/WelcomeView.h"
#include "ui/AppSettings.h"
#include "ui/MotionPreference.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/NavigationStack.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/VarnelLogo.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVariantAnimation>

namespace app {

namespace {

// The minimum and maximum bound what dragging the splitter can do; the ideal width is only the
// starting size makeMain() asks for.
constexpr int kSidebarMinimum = 220;
constexpr int kSidebarIdeal = 240;
constexpr int kSidebarMaximum = 280;
constexpr int kRowIcon = 20;

// Sidebar rows: icon and title with room around them, the selected row on a rounded accent fill.
class SidebarRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the row without the base class, so no style-drawn selection appears. Colours are
    // looked up at each paint, which is why changeEvent() needs only a repaint.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // In a 44 px item the fill is 40 px high, which leaves 4 px between the fills of
        // neighbouring rows.
        const QRectF row = QRectF(option.rect).adjusted(8, 2, -8, -2);
        const bool selected = option.state & QStyle::State_Selected;
        // The selected row is tinted rather than filled with the accent: white on the accent reads
        // at about 3:1, the accent's text colour on its soft tint at 4.5:1 or more in both schemes.
        if (selected)
            painter->fillPath(
                ui::RoundedSurface::outline(row, 10), ui::VarnelTheme::color(ui::NamedColor::VAccentSoft));
        else if (option.state & QStyle::State_MouseOver)
            painter->fillPath(
                ui::RoundedSurface::outline(row, 10), ui::VarnelTheme::color(ui::NamedColor::VSurfaceMuted));
        // makeSidebar() stored the section as an int under this role; both places must keep using
        // the same one.
        const auto section = RootView::Section(index.data(Qt::UserRole).toInt());
        const ui::NamedColor ink = selected ? ui::NamedColor::VAccentText : ui::NamedColor::VInk;
        const QImage icon = ui::symbolImage(RootView::symbolName(section), kRowIcon,
            ui::VarnelTheme::color(ui::NamedColor::VAccentText), painter->device()->devicePixelRatioF());
        // For an item at y = 0 the row spans 2 to 42, its centre is 22 and the 20 px icon starts
        // at 12.
        painter->drawImage(QPointF(row.left() + 12, row.center().y() - kRowIcon / 2.0), icon);
        painter->setFont(option.font);
        painter->setPen(ui::VarnelTheme::color(ink));
        // The title starts 12 + 20 + 12 = 44 px right of the fill's left edge, past the icon and
        // its margins.
        painter->drawText(row.adjusted(12 + kRowIcon + 12, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
            index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 44};
    }
};

} // namespace

// These strings are both the row titles and what sectionFromRaw() matches, so changing one changes
// both. A value without a case of its own gives "Home".
QString RootView::rawValue(Section section)
{
    switch (section) {
    case Section::Learning:
        return QStringLiteral("Learning");
    case Section::Explore:
        return QStringLiteral("Explore");
    case Section::Courses:
        return QStringLiteral("Courses");
    case Section::Library:
        return QStringLiteral("Library");
    case Section::Home:
        break;
    }
    return QStringLiteral("Home");
}

// Inverse of rawValue(), by exact, case-sensitive comparison: "Library" gives a section, "library"
// gives none.
std::optional<RootView::Section> RootView::sectionFromRaw(const QString &raw)
{
    for (const Section section : allSections) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

QString RootView::symbolName(Section section)
{
    switch (section) {
    case Section::Learning:
        return QStringLiteral("graduationcap.fill");
    case Section::Explore:
        return QStringLiteral("square.grid.2x2");
    case Section::Courses:
        return QStringLiteral("books.vertical.fill");
    case Section::Library:
        return QStringLiteral("tray.full.fill");
    case Section::Home:
        break;
    }
    return QStringLiteral("house.fill");
}

RootView::RootView(AppStores &stores, QWidget *parent)
    : QWidget(parent), m_stores(stores), m_pages(new QStackedWidget(this))
{
    // While only the welcome page exists there is no sidebar column, and the toggle does nothing.
    m_navigator = std::make_unique<AppNavigator>(stores, [this] {
        if (m_sidebarColumn)
            m_sidebarColumn->setVisible(!m_sidebarColumn->isVisible());
    });
    setObjectName(QStringLiteral("root-view"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    connect(&m_stores.settings(), &ui::AppSettings::changed, this, [this](const QString &key) {
        if (key == hasSeenWelcomeKey)
            updateGate();
    });
    // Changes before the main interface exists can be ignored, because makeMain() reads the
    // router's current tab when it builds.
    connect(&m_stores.router(), &ui::AppRouter::tabChanged, this, [this](ui::AppRouter::Tab tab) {
        if (m_main)
            showTab(tab);
    });
    // Must come after the navigator is made: this may build a screen at once, and makeScreen()
    // dereferences m_navigator.
    updateGate();
}

RootView::~RootView()
{
    // The screens hold the navigator by reference: they go before it does.
    delete m_pages;
}

bool RootView::isShowingWelcome() const
{
    return m_welcome && m_pages->currentWidget() == m_welcome;
}

// finishWelcome() can reach this twice, through the settings signal and directly; the second run
// then stops at the m_main check.
void RootView::updateGate()
{
    const bool showMain = m_dismissedWelcomeThisLaunch || m_stores.settings().boolValue(hasSeenWelcomeKey, false);
    if (!showMain) {
        if (!m_welcome) {
            // The callback is held by the welcome view, so it checks that this view still exists
            // before using it.
            const QPointer<RootView> self(this);
            m_welcome = new screens::WelcomeView(&m_stores.authentication(), screens::WelcomeMode::Launch, [self] {
                if (self)
                    self->finishWelcome();
            });
            m_welcome->setObjectName(QStringLiteral("root-welcome"));
            m_pages->addWidget(m_welcome);
        }
        m_pages->setCurrentWidget(m_welcome);
        return;
    }
    if (m_main)
        return;
    // The gate only ever moves from the welcome screen to the main interface.
    m_main = makeMain();
    m_pages->addWidget(m_main);
    m_pages->setCurrentWidget(m_main);
    // Null when the setting was already stored at start-up, so the fade runs only when the welcome
    // page was really on screen.
    if (m_welcome) {
        m_pages->removeWidget(m_welcome);
        // Deferred because this may be running inside the welcome view's own callback; deleting it
        // here would destroy the object still executing.
        m_welcome->deleteLater();
        m_welcome = nullptr;
        if (!ui::reduceMotion()) {
            auto *effect = new QGraphicsOpacityEffect(m_main);
            effect->setOpacity(0);
            m_main->setGraphicsEffect(effect);
            auto *fade = new QVariantAnimation(m_main);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            fade->setDuration(300);
            fade->setEasingCurve(QEasingCurve::InOutQuad);
            connect(fade, &QVariantAnimation::valueChanged, effect,
                [effect](const QVariant &value) { effect->setOpacity(value.toReal()); });
            QWidget *main = m_main;
            // Clearing the effect also deletes it. Left in place, it would keep the whole
            // interface rendering through an effect after the fade.
            connect(fade, &QVariantAnimation::finished, main, [main] { main->setGraphicsEffect(nullptr); });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
}

// The flag is set before the setting, so the gate opens in this window even if the stored value
// does not read back as true.
void RootView::finishWelcome()
{
    m_dismissedWelcomeThisLaunch = true;
    m_stores.settings().setValue(hasSeenWelcomeKey, true);
    updateGate();
}

QWidget *RootView::makeMain()
{
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("root-main"));
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    splitter->addWidget(makeSidebar());
    m_detail = new QWidget(splitter);
    auto *detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(m_detail);
    // Extra width goes to the detail column: a window growing from 960 to 1200 px leaves the
    // sidebar as it is.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kSidebarIdeal, 800});
    // Comes last because showTab() needs the detail layout and the sidebar. Called directly, since
    // m_main is still null and tabChanged would be ignored.
    showTab(m_stores.router().tab());
    return splitter;
}

QWidget *RootView::makeSidebar()
{
    auto *column = new ui::RoundedSurface(ui::NamedColor::VSurface, 0);
    m_sidebarColumn = column;
    column->setMinimumWidth(kSidebarMinimum);
    column->setMaximumWidth(kSidebarMaximum);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new ui::RoundedSurface(ui::NamedColor::VSurface, 0, column);
    header->setObjectName(QStringLiteral("sidebar-header"));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(18, 12, 18, 12);
    headerLayout->setSpacing(10);
    headerLayout->addWidget(new ui::VarnelLogo(ui::VarnelLogo::Form::Full, header), 0, Qt::AlignLeft);
    auto *caption = new ui::ClampedText(tr("Lernit companion"), header);
    caption->setFont(ui::VarnelTheme::font(13, QFont::Medium));
    caption->setColor(ui::NamedColor::VInkSecondary);
    headerLayout->addWidget(caption);
    layout->addWidget(header);

    m_sidebar = new QListWidget(column);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setAccessibleName(QStringLiteral("Varnel"));
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(kRowIcon, kRowIcon));
    m_sidebar->setFont(ui::VarnelTheme::font(17, QFont::Medium));
    m_sidebar->setItemDelegate(new SidebarRowDelegate(m_sidebar));
    m_sidebar->setMouseTracking(true);
    // The viewport would otherwise fill itself with the palette's base colour and cover the
    // column's surface.
    m_sidebar->viewport()->setAutoFillBackground(false);
    m_sidebar->setAutoFillBackground(false);
    m_sidebar->setContentsMargins(0, 6, 0, 6);
    for (const Section section : allSections) {
        auto *item = new QListWidgetItem(rawValue(section), m_sidebar);
        item->setData(Qt::UserRole, int(section));
    }
    connect(m_sidebar, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> selected = m_sidebar->selectedItems();
        if (selected.isEmpty()) {
            // A deselection keeps the current section.
            syncSidebar();
            return;
        }
        setSelection(Section(selected.first()->data(Qt::UserRole).toInt()));
    });
    layout->addWidget(m_sidebar, 1);
    return column;
}

// None when the router's tab is not among allSections; syncSidebar() then leaves no row selected.
std::optional<RootView::Section> RootView::selection() const
{
    for (const Section section : allSections) {
        if (section == m_stores.router().tab())
            return section;
    }
    return std::nullopt;
}

void RootView::setSelection(std::optional<Section> section)
{
    if (!section)
        return;
    m_stores.router().setTab(*section);
    // Also called from showTab(), but needed here so the rows match the router even when setTab()
    // brings no tabChanged.
    syncSidebar();
}

void RootView::syncSidebar()
{
    if (!m_sidebar)
        return;
    const std::optional<Section> current = selection();
    // Without this, changing the rows would emit itemSelectionChanged and run the handler that
    // calls back into this method. The selection model is a separate object and still signals, so
    // the rows repaint.
    const QSignalBlocker blocker(m_sidebar);
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        item->setSelected(current && Section(item->data(Qt::UserRole).toInt()) == *current);
        // NoUpdate moves the current item without touching the selection, so the arrow keys
        // continue from the selected row.
        if (item->isSelected())
            m_sidebar->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
}

// Builds a new screen at each call and returns it without a parent; showTab() hands it to the new
// stack. Home is also the fallback.
QWidget *RootView::makeScreen(ui::AppRouter::Tab tab)
{
    switch (tab) {
    case ui::AppRouter::Tab::Learning:
        return new learner::LearningDashboardView(
            {m_stores.catalog(), m_stores.offlineLibrary(), m_stores.learning(), m_stores.positions(),
                m_stores.authentication(), m_stores.router(), m_stores.covers()},
            *m_navigator);
    case ui::AppRouter::Tab::Explore:
        return new screens::DiscoverView(m_stores.catalog(), m_stores.courses(), m_stores.offlineLibrary(),
            m_stores.authentication(), m_stores.covers(), *m_navigator);
    case ui::AppRouter::Tab::Courses:
        return new screens::CoursesView(
            m_stores.courses(), m_stores.catalog(), m_stores.authentication(), m_stores.covers(), *m_navigator);
    case ui::AppRouter::Tab::Library:
        return new learner::LibraryView(
            {m_stores.catalog(), m_stores.offlineLibrary(), m_stores.learning(), m_stores.componentDownloads(),
                m_stores.anchoredBookmarks(), m_stores.router(), m_stores.authentication(), m_stores.positions(),
                m_stores.covers()},
            *m_navigator);
    case ui::AppRouter::Tab::Home:
        break;
    }
    return new screens::HomeView(
        {m_stores.catalog(), m_stores.courses(), m_stores.featured(), m_stores.learning(), m_stores.positions(),
            m_stores.componentDownloads(), m_stores.authentication(), m_stores.covers()},
        *m_navigator);
}

void RootView::showTab(ui::AppRouter::Tab tab)
{
    // A fresh stack for every section: whatever was pushed in the old one is dropped.
    auto *stack = new ui::NavigationStack(makeScreen(tab), m_detail);
    if (m_stack) {
        // replaceWidget() returns the old layout item, which the caller owns. Deleting it does not
        // delete the old stack.
        delete m_detail->layout()->replaceWidget(m_stack, stack);
        m_stack->hide();
        // The tab change may come from a handler inside the old stack, so it is hidden now and
        // deleted from the event loop.
        m_stack->deleteLater();
    } else {
        m_detail->layout()->addWidget(stack);
    }
    m_stack = stack;
    m_stack->show();
    syncSidebar();
    // Emitted once m_stack and the sidebar are up to date. The first one can fire inside the
    // constructor, before anyone can connect, so listeners must also read navigationStack() once.
    Q_EMIT navigationStackChanged(stack);
}

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyMinimumWindowSize();
}

void RootView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Rows are painted on the viewport, so the update goes there and not to the list widget.
    if (event->type() == QEvent::ApplicationPaletteChange && m_sidebar)
        m_sidebar->viewport()->update();
}

void applyMinimumWindowSize()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Matches a window that is a RootView itself or holds one at any depth; a dialog without
        // one keeps its own minimum.
        if (window->isWindow() && (qobject_cast<RootView *>(window) || window->findChild<RootView *>()))
            window->setMinimumSize(960, 640);
    }
}

} // namespace app
