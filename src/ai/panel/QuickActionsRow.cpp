/*
 * Shows a row of chips that depends on the stored State and turns clicks into signals; it submits
 * nothing itself. setState() compares the new state with m_state and either rebuilds the chips or
 * only updates what is enabled. The two menus are filled once in the constructor and outlive every
 * rebuild, while chips are thrown away and made again. An event filter on the chips and the
 * trailing widget scrolls whichever gets the focus into view.
 */
#include "ai/panel/QuickActionsRow.h"

#include "ai/panel/PanelButton.h"
#include "ai/panel/PanelMenus.h"
#include "ai/panel/PanelTexts.h"
#include "ui/VarnelTheme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMenu>
#include <QScrollArea>

namespace ai::panel {

using ui::NamedColor;
using ui::VarnelTheme;

namespace {

constexpr int kChipHeight = 36;

} // namespace

// m_row is constructed on m_content, so m_content has to stay declared before m_row in the class.
QuickActionsRow::QuickActionsRow(QWidget *parent)
    : QWidget(parent), m_scroll(new QScrollArea(this)), m_content(new QWidget), m_row(new QHBoxLayout(m_content)),
      m_practiceMenu(new QMenu(this)), m_translateMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("ai-quick-actions"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    // Its scroll bars are off and a focused chip scrolls itself into view: no Tab stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // m_content was created without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_content);
    m_scroll->setFixedHeight(kChipHeight + 4);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    m_practiceMenu->setObjectName(QStringLiteral("ai-quick-practice-menu"));
    // One string runs through every call for this menu and is cleared before the next, so the two
    // menus choose their mnemonics independently of each other.
    QString taken;
    for (const qint64 count : {3, 5, 10}) {
        QAction *item = m_practiceMenu->addAction(withFreeMnemonic(panelTexts::mixedQuestions(count), taken));
        // The count is captured by value because the loop variable is gone by the time the item is
        // triggered.
        connect(
            item, &QAction::triggered, this, [this, count] { Q_EMIT requested(QuickActionRequest::practice(count)); });
    }
    connect(m_practiceMenu->addAction(withFreeMnemonic(panelTexts::multipleChoice(), taken)), &QAction::triggered, this,
        [this] { Q_EMIT requested(QuickActionRequest::multipleChoice()); });
    connect(m_practiceMenu->addAction(withFreeMnemonic(panelTexts::flashcards(), taken)), &QAction::triggered, this,
        [this] { Q_EMIT requested(QuickActionRequest::flashcards()); });

    m_translateMenu->setObjectName(QStringLiteral("ai-quick-translate-menu"));
    taken.clear();
    for (const QString &language : panelTexts::translateLanguages()) {
        QAction *item = m_translateMenu->addAction(withFreeMnemonic(language, taken));
        connect(item, &QAction::triggered, this,
            [this, language] { Q_EMIT requested(QuickActionRequest::translate(language)); });
    }
    // Comes last because rebuild() also sets the enabled state of the menu items added above.
    rebuild();
}

void QuickActionsRow::setState(const State &state)
{
    // These three fields decide which chips exist. canSend is left out on purpose: when only it
    // changes, the existing chips are kept and switched on or off below.
    const bool sameChips = state.isPDF == m_state.isPDF && state.selection == m_state.selection
        && state.hasAnswerWithText == m_state.hasAnswerWithText;
    // Stored before rebuild(), which reads m_state and not the argument.
    m_state = state;
    if (!sameChips) {
        rebuild();
        return;
    }
    // The same chips: only their enabled state follows, so a focused chip keeps the focus.
    for (QWidget *chip : std::as_const(m_chips)) {
        // The menu chips are recognised by object name, so the names here and in rebuild() must
        // stay the same.
        if (chip->objectName() != u"ai-quick-practice"_qs && chip->objectName() != u"ai-quick-translate"_qs)
            chip->setEnabled(state.canSend);
    }
    for (QMenu *menu : {m_practiceMenu, m_translateMenu}) {
        for (QAction *item : menu->actions())
            item->setEnabled(state.canSend);
    }
}

// Null is allowed: the old widget goes and rebuild() then adds nothing after the chips.
void QuickActionsRow::setTrailing(QWidget *widget)
{
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = widget;
    rebuild();
}

// Creates a chip at the end of the row and records it in m_chips, which rebuild() and setState()
// go through. The chip is not connected to anything yet; that is left to the caller.
PanelButton *QuickActionsRow::addChip(const QString &title, const QString &symbol, const QString &name)
{
    PanelButton::Look look;
    look.symbolPoints = 14;
    look.color = NamedColor::VAccentText;
    look.capsule = NamedColor::VAccentSoft;
    look.horizontalPadding = 12;
    look.minimumHeight = kChipHeight;
    auto *chip = new PanelButton(symbol, title, VarnelTheme::font(14, QFont::DemiBold), look, m_content);
    chip->setObjectName(name);
    chip->installEventFilter(this);
    m_row->addWidget(chip, 0, Qt::AlignVCenter);
    m_chips.append(chip);
    return chip;
}

// Replaces all chips with those m_state calls for, in a fixed order, then puts the trailing widget
// back at the end.
void QuickActionsRow::rebuild()
{
    // Later, not now: a chip's own click may lead here.
    for (QWidget *chip : std::as_const(m_chips)) {
        // Taking chips out of the layout first matters: the loop below deletes widgets at once and
        // must not meet a chip whose click is still being handled. Hiding is needed because
        // deleteLater() leaves the chip alive until control returns to the event loop.
        m_row->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    while (QLayoutItem *item = m_row->takeAt(0)) {
        // The current trailing widget survives and is added again below. takeAt() hands over the
        // layout item, so that is deleted in either case; the stretch has no widget, and deleting
        // null does nothing.
        if (item->widget() != m_trailing)
            delete item->widget();
        delete item;
    }
    const bool canSend = m_state.canSend;
    // For chips that emit a signal and follow canSend. The Practice and Translate chips call
    // addChip() directly and so stay enabled.
    auto action = [this, canSend](const QString &title, const QString &symbol, const QString &name, auto emitter) {
        PanelButton *chip = addChip(title, symbol, name);
        chip->setEnabled(canSend);
        connect(chip, &QAbstractButton::clicked, this, emitter);
    };
    if (m_state.isPDF) {
        action(panelTexts::summariseSlide(), QStringLiteral("text.alignleft"), QStringLiteral("ai-quick-summarise"),
            [this] { Q_EMIT requested(QuickActionRequest::summariseSlide()); });
        if (m_state.selection) {
            // The lambda holds its own copy, so the chip sends the selection it was built for,
            // whatever m_state holds later.
            const study::StudySelection selection = *m_state.selection;
            action(panelTexts::explainSelection(), QStringLiteral("text.magnifyingglass"),
                QStringLiteral("ai-quick-explain-selection"), [this, selection] {
                    Q_EMIT requested(QuickActionRequest::explainSelection(selection.text, selection.page));
                });
        } else {
            action(panelTexts::explainSlide(), QStringLiteral("lightbulb"), QStringLiteral("ai-quick-explain"),
                [this] { Q_EMIT requested(QuickActionRequest::explainSlide()); });
        }
        action(panelTexts::explainFigure(), QStringLiteral("function"), QStringLiteral("ai-quick-figure"),
            [this] { Q_EMIT explainFigureRequested(); });
        PanelButton *practice
            = addChip(panelTexts::practice(), QStringLiteral("checklist"), QStringLiteral("ai-quick-practice"));
        // Opens the menu with its corner at the chip's lower left. popup() returns at once, and
        // the connection ends with the chip, so the captured pointer is not used after the chip is
        // gone.
        connect(practice, &QAbstractButton::clicked, this,
            [this, practice] { m_practiceMenu->popup(practice->mapToGlobal(QPoint(0, practice->height()))); });
        action(panelTexts::summarisePages(), QStringLiteral("doc.on.doc"), QStringLiteral("ai-quick-range"),
            [this] { Q_EMIT rangeRequested(); });
        action(panelTexts::summariseDeck(), QStringLiteral("rectangle.stack"), QStringLiteral("ai-quick-deck"),
            [this] { Q_EMIT deckPlanRequested(); });
        PanelButton *translate = addChip(
            panelTexts::translate(), QStringLiteral("character.bubble"), QStringLiteral("ai-quick-translate"));
        connect(translate, &QAbstractButton::clicked, this,
            [this, translate] { m_translateMenu->popup(translate->mapToGlobal(QPoint(0, translate->height()))); });
    }
    if (m_state.hasAnswerWithText) {
        action(panelTexts::workedExample(), QStringLiteral("pencil.and.list.clipboard"),
            QStringLiteral("ai-quick-example"), [this] { Q_EMIT requested(QuickActionRequest::workedExample()); });
    }
    // The items are not recreated with the chips, so a canSend that arrived together with other
    // changes has to be applied to them here.
    for (QMenu *menu : {m_practiceMenu, m_translateMenu}) {
        for (QAction *item : menu->actions())
            item->setEnabled(canSend);
    }
    if (m_trailing) {
        // Changing the parent hides a widget, hence the show() below. Installing the same filter
        // again on later rebuilds does not make it run twice.
        m_trailing->setParent(m_content);
        m_trailing->installEventFilter(this);
        m_row->addWidget(m_trailing, 0, Qt::AlignVCenter);
        m_trailing->show();
    }
    // Takes up the spare width, so a short row stays at the leading edge instead of spreading out.
    m_row->addStretch(1);
}

bool QuickActionsRow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Keeps 8 pixels clear beside the focused widget; the event itself is still passed on.
        if (auto *widget = qobject_cast<QWidget *>(watched))
            m_scroll->ensureWidgetVisible(widget, 8, 0);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ai::panel
