/*
 * Arranges the text pane, the handwriting pane and the handle between them, and keeps the pickers
 * in step with what is shown. Every change of state, whether a picker click, a new size, a new
 * arrangement or a changed split setting, ends in relayout(), which computes all geometry and
 * visibility afresh from the members. The split share is not held here: it is read through the
 * handle from the app settings, and the menu writes it back the same way. The desk layout and the
 * narrow-window mode are separate members, so each survives while the other one is in use.
 */
#include "notes/views/NoteWorkspace.h"

#include "notes/views/HandwritingPane.h"
#include "notes/views/NoteButton.h"
#include "notes/views/NoteTextPane.h"
#include "notes/views/SplitHandle.h"
#include "ui/AppSettings.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMenu>

namespace notes {

namespace {

// Height of both control rows. relayout() adds a gap of 12, so the panes start at 52 wherever a
// row is shown.
constexpr int controlHeight = 40;

// A segmented picker: the segments in a rounded surface, one checked at a time.
QWidget *segmentedPicker(const QString &name, const QString &objectName, const QStringList &titles,
    const QStringList &symbols, QButtonGroup *group, QWidget *parent)
{
    auto *surface = new ui::RoundedSurface(ui::NamedColor::VSurface, 12, parent);
    surface->setBorder(ui::NamedColor::VControlBorder);
    surface->setObjectName(objectName);
    surface->setAccessibleName(name);
    auto *row = new QHBoxLayout(surface);
    row->setContentsMargins(3, 2, 3, 2);
    row->setSpacing(2);
    // The index doubles as the button's id in the group, and the click handlers cast that id
    // straight to DeskLayout or NoteMode. The lists must therefore follow the order of the enum
    // values, and symbols needs an entry for each title.
    for (qsizetype i = 0; i < titles.size(); ++i) {
        auto *segment = new NoteButton(titles[i], NoteButton::Role::Segment, surface);
        segment->setObjectName(objectName + u'-' + titles[i].toLower());
        segment->setSymbol(symbols[i]);
        segment->setLabelFont(ui::VarnelTheme::font(13, QFont::DemiBold));
        // 36 for the segment plus the row's margins of 2 above and 2 below fill the control height
        // of 40.
        segment->setMinimumHeightPoints(controlHeight - 4);
        row->addWidget(segment, 1);
        group->addButton(segment, int(i));
    }
    // Needs at least one title, since an empty group has no button 0 to check.
    group->button(0)->setChecked(true);
    return surface;
}

} // namespace

NoteWorkspace::NoteWorkspace(
    NoteTextPane *textPane, HandwritingPane *inkPane, ui::AppSettings *settings, QWidget *parent)
    : QWidget(parent), m_text(textPane), m_ink(inkPane), m_deskControls(new QWidget(this)),
      m_layoutGroup(new QButtonGroup(this)), m_splitMenu(new QMenu(this)), m_modeGroup(new QButtonGroup(this)),
      m_handle(new SplitHandle(settings, this))
{
    // The editor creates both panes as its own children. Reparenting makes their geometry relative
    // to the workspace and passes their ownership to it. setParent() also hides them, and
    // relayout() decides which ones show again.
    m_text->setParent(this);
    m_ink->setParent(this);

    QStringList layoutTitles, layoutSymbols;
    for (DeskLayout layout : split::allDeskLayouts()) {
        layoutTitles.append(split::deskLayoutTitle(layout));
        layoutSymbols.append(split::deskLayoutSymbol(layout));
    }
    auto *controls = new QHBoxLayout(m_deskControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);
    controls->addStretch(1);
    QWidget *layoutPicker = segmentedPicker(tr("Workspace layout"), QStringLiteral("study-note-desk-layout"),
        layoutTitles, layoutSymbols, m_layoutGroup, m_deskControls);
    layoutPicker->setMaximumWidth(460);
    // Capping the minimum at 460 keeps it from passing the maximum: a size hint of 520 gives 460,
    // one of 380 gives 380.
    layoutPicker->setMinimumWidth(std::min(460, layoutPicker->sizeHint().width()));
    controls->addWidget(layoutPicker, 1);
    m_splitButton = new NoteButton(QString(), NoteButton::Role::Plain, m_deskControls);
    m_splitButton->setObjectName(QStringLiteral("study-note-split-width-menu"));
    m_splitButton->setSymbol(QStringLiteral("rectangle.split.2x1"));
    m_splitButton->setLabelFont(ui::VarnelTheme::font(13, QFont::DemiBold));
    m_splitButton->setAccessibleName(tr("Split width"));
    m_splitButton->setMinimumHeightPoints(36);
    m_splitButton->setFill(ui::NamedColor::VAccentSoft);
    controls->addWidget(m_splitButton);
    controls->addStretch(1);
    // The entries are rebuilt just before the menu opens, so the check marks match the share
    // stored at that moment.
    connect(m_splitButton, &QAbstractButton::clicked, this, [this] {
        refreshSplitMenu();
        m_splitMenu->popup(m_splitButton->mapToGlobal(QPoint(0, m_splitButton->height())));
    });
    // idClicked comes from user clicks alone. setDeskLayout() can check the button itself without
    // being called again through this connection, and the same holds for the mode picker.
    connect(m_layoutGroup, &QButtonGroup::idClicked, this, [this](int id) { setDeskLayout(DeskLayout(id)); });

    QStringList modeTitles, modeSymbols;
    for (NoteMode mode : split::allModes()) {
        modeTitles.append(split::modeTitle(mode));
        modeSymbols.append(split::modeSymbol(mode));
    }
    m_modePicker = segmentedPicker(
        tr("Note mode"), QStringLiteral("study-note-mode-picker"), modeTitles, modeSymbols, m_modeGroup, this);
    connect(m_modeGroup, &QButtonGroup::idClicked, this, [this](int id) { setMode(NoteMode(id)); });

    // Drags, arrow keys and menu presets only write the setting. This connection is what moves the
    // panes after such a write.
    connect(settings, &ui::AppSettings::changed, this, [this](const QString &key) {
        if (key == split::splitFractionKey)
            relayout();
    });
    refreshSplitMenu();
}

// Called by the editor after it has set the workspace's geometry. The text pane gets its height
// flags first, so its sections are already chosen when relayout() sizes it.
void NoteWorkspace::setArrangement(bool desk, bool compactHeight, bool veryCompactHeight)
{
    m_desk = desk;
    m_compactHeight = compactHeight;
    m_veryCompactHeight = veryCompactHeight;
    m_text->setHeightFlags(compactHeight, veryCompactHeight);
    relayout();
}

// The mode is stored and its button checked even on the desk, where relayout() ignores it. It
// takes effect when the window becomes narrow.
void NoteWorkspace::setMode(NoteMode mode)
{
    m_mode = mode;
    m_modeGroup->button(int(mode))->setChecked(true);
    relayout();
}

void NoteWorkspace::setDeskLayout(DeskLayout layout)
{
    m_layout = layout;
    m_layoutGroup->button(int(layout))->setChecked(true);
    relayout();
}

// Shows the stored share on the button and rebuilds the menu from it. clear() deletes the previous
// actions because the menu owns them, so a pointer to an entry must not be kept across calls.
void NoteWorkspace::refreshSplitMenu()
{
    const double stored = m_handle->storedFraction();
    m_splitButton->setText(split::splitSummary(stored));
    m_splitButton->setAccessibleDescription(split::splitAccessibilityValue(stored) + QStringLiteral(". ")
        + tr("Choose how much space is used by text and handwriting"));
    m_splitMenu->clear();
    for (SplitWidth width : split::allSplitWidths()) {
        QAction *action = m_splitMenu->addAction(split::splitWidthLabel(width));
        action->setCheckable(true);
        action->setChecked(split::presetMatches(width, stored));
        connect(action, &QAction::triggered, this, [this, width] { m_handle->storeFraction(split::rawValue(width)); });
    }
}

void NoteWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// The one place that sets geometry and visibility. On a desk of 1000 by 600 the controls take 0 to
// 40 and the panes get y 52 and height 548. On a very compact narrow window no row is shown and
// the panes start at 0.
void NoteWorkspace::relayout()
{
    const QRect area = rect();
    refreshSplitMenu();
    m_deskControls->setVisible(m_desk);
    m_modePicker->setVisible(!m_desk && !m_veryCompactHeight);
    m_splitButton->setVisible(m_desk && m_layout == DeskLayout::Split);
    int top = 0;
    if (m_desk) {
        m_deskControls->setGeometry(0, 0, area.width(), controlHeight);
        top = controlHeight + 12;
    } else if (!m_veryCompactHeight) {
        m_modePicker->setGeometry(4, 0, std::max(0, area.width() - 8), controlHeight);
        top = controlHeight + 12;
    }
    const QRect panes(0, top, area.width(), std::max(0, area.height() - top));
    bool showText = false, showInk = false, showHandle = false;
    if (m_desk && m_layout == DeskLayout::Split) {
        const split::PaneWidths widths = split::paneWidths(m_handle->storedFraction(), panes.width());
        // The text width is rounded to whole pixels and the handwriting pane takes the remainder,
        // so no gap opens. With a width of 1000, a text width of 487.6 and a handle of 24, the
        // parts are 488, 24 and 488.
        const int text = int(std::round(widths.text));
        const int handle = int(split::handleWidth);
        m_text->setGeometry(panes.x(), panes.y(), text, panes.height());
        m_handle->setGeometry(panes.x() + text, panes.y(), handle, panes.height());
        // The handle turns pointer positions into a share with these two values, so they must be
        // renewed with each new split geometry or a drag would use the old width.
        m_handle->setDesk(panes.x(), panes.width());
        m_ink->setGeometry(
            panes.x() + text + handle, panes.y(), std::max(0, panes.width() - text - handle), panes.height());
        showText = showInk = showHandle = true;
    } else {
        // Outside the split one pane fills the area. The desk layout decides on a wide window, the
        // note mode on a narrow one. The hidden pane keeps its former geometry until it is shown
        // again.
        const bool text = m_desk ? m_layout == DeskLayout::Text : m_mode == NoteMode::Text;
        (text ? static_cast<QWidget *>(m_text) : m_ink)->setGeometry(panes);
        showText = text;
        showInk = !text;
    }
    m_text->setVisible(showText);
    m_ink->setVisible(showInk);
    m_handle->setVisible(showHandle);
}

} // namespace notes
