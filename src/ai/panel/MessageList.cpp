/*
 * Keeps one column of slots in a scroll area and fills a slot with a message view only when
 * scrolling, resizing or new content brings it near the viewport. setConversation matches old rows
 * to new messages by id, and updateMessage changes a single row; both end up in buildNearView,
 * directly or through scrollToBottom. Building depends on real slot positions, so
 * settleContentSize has to run after rows are added or built and before geometry is read.
 * m_building keeps the list's own scroll bar moves from starting another build, and the two
 * pending flags fold repeated requests into one timer each.
 */
#include "ai/panel/MessageList.h"

#include "ai/panel/AIMessageView.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QEvent>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace ai::panel {

using conversations::AIConversation;
using conversations::AIMessage;

namespace {

constexpr int kFirstSlot = 3; // notice, consent card, deck card come first
constexpr int kSpacing = 12;

} // namespace

MessageList::MessageList(MessageBodies bodies, QWidget *parent)
    : QScrollArea(parent), m_bodies(std::move(bodies)), m_content(new QWidget), m_column(new QVBoxLayout(m_content)),
      m_follow(new QPropertyAnimation(verticalScrollBar(), "value", this))
{
    setObjectName(QStringLiteral("ai-message-list"));
    setAccessibleName(tr("Messages"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(QStringLiteral("ai-message-list-content"));
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(kSpacing);
    // Zero-size spacers hold places 0 to 2, so replaceSlot can address the three cards by a fixed
    // index whether or not they are set.
    for (int i = 0; i < kFirstSlot; ++i)
        m_column->addSpacing(0);
    m_hint = new ui::ClampedText(QString(), m_content);
    m_hint->setObjectName(QStringLiteral("ai-empty-hint"));
    m_hint->setFont(ui::VarnelTheme::font(ui::TextStyle::Callout));
    m_hint->setColor(ui::NamedColor::VInkSecondary);
    m_hint->setContentsMargins(0, 6, 0, 6);
    m_hint->hide();
    m_column->addWidget(m_hint);
    m_anchor = new QWidget(m_content);
    m_anchor->setObjectName(QStringLiteral("bottom"));
    m_anchor->setFixedHeight(1);
    m_column->addWidget(m_anchor);
    // Takes up the spare height when the content is shorter than the viewport, so the rows stay
    // together at the top.
    m_column->addStretch(1);
    setWidget(m_content);
    m_content->installEventFilter(this);

    m_follow->setDuration(150);
    m_follow->setEasingCurve(QEasingCurve::OutCubic);
    // Building moves the bar itself, and without this check each such move would re-enter the
    // build.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_building)
            buildNearView();
    });
}

void MessageList::replaceSlot(QPointer<QWidget> &slot, int index, QWidget *widget)
{
    // Passing the widget already in place must do nothing, or the code below would delete it.
    if (slot == widget)
        return;
    QLayoutItem *item = m_column->takeAt(index);
    // Deleting a layout item does not delete its widget, so the old widget is hidden and released
    // separately.
    delete item;
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = widget;
    if (widget) {
        widget->setParent(m_content);
        m_column->insertWidget(index, widget);
        widget->show();
    } else {
        // An empty spacer goes back in so that the later indexes do not shift.
        m_column->insertSpacing(index, 0);
    }
}

void MessageList::setNotice(QWidget *notice)
{
    replaceSlot(m_notice, 0, notice);
}

void MessageList::setConsentCard(QWidget *card)
{
    replaceSlot(m_consent, 1, card);
}

void MessageList::setDeckCard(QWidget *card)
{
    replaceSlot(m_deck, 2, card);
}

void MessageList::setHint(const QString &hint)
{
    m_hint->setText(hint);
}

// Empty both when the message names no pack and when its pack is not among those of the
// conversation last set.
std::optional<grounding::SourcePack> MessageList::packOf(const AIMessage &message) const
{
    if (!message.sourcePackID)
        return std::nullopt;
    const auto found = m_packs.constFind(*message.sourcePackID);
    if (found == m_packs.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QString> MessageList::previewOf(const QUuid &id, const QHash<QUuid, QString> &previews) const
{
    const auto found = previews.constFind(id);
    if (found == previews.constEnd())
        return std::nullopt;
    return *found;
}

int MessageList::estimatedHeight(const AIMessage &message)
{
    // About 60 characters a line of 20 points, plus the card's frame; the real height replaces
    // it once the row is built.
    const qsizetype lines = std::min<qsizetype>(message.text.size() / 60 + 1, 400);
    return int(48 + lines * 20);
}

MessageList::Row MessageList::makeRow(const AIMessage &message)
{
    Row row;
    row.message = message;
    row.slot = new QWidget(m_content);
    row.slot->setObjectName(QStringLiteral("ai-message-slot"));
    auto *layout = new QVBoxLayout(row.slot);
    layout->setContentsMargins(0, 0, 0, 0);
    row.slot->setFixedHeight(estimatedHeight(message));
    return row;
}

// Does nothing for a row that is already built. It reads m_packs and m_previews, so both have to
// be up to date before it is called.
void MessageList::build(Row &row)
{
    if (row.view)
        return;
    // Lifts the fixed height set from the estimate; otherwise the slot would hold the view to the
    // guessed size.
    row.slot->setMinimumHeight(0);
    row.slot->setMaximumHeight(QWIDGETSIZE_MAX);
    auto *view = new AIMessageView(
        row.message, packOf(row.message), previewOf(row.message.id, m_previews), m_bodies, row.slot);
    row.slot->layout()->addWidget(view);
    connect(view, &AIMessageView::citationOpenRequested, this, &MessageList::citationOpenRequested);
    connect(view, &AIMessageView::retryRequested, this, &MessageList::retryRequested);
    connect(view, &AIMessageView::continueRequested, this, &MessageList::continueRequested);
    connect(view, &AIMessageView::saveToNotesRequested, this, &MessageList::saveToNotesRequested);
    connect(view, &AIMessageView::editConnectionRequested, this, &MessageList::editConnectionRequested);
    row.view = view;
    view->show();
}

void MessageList::setConversation(
    const std::optional<AIConversation> &conversation, const QHash<QUuid, QString> &reasoningPreview)
{
    const qsizetype before = m_rows.size();
    const bool sameConversation = conversation && m_conversationID == conversation->id;
    // Previews and packs are replaced before any row is touched, because the redraws below look
    // them up.
    m_previews = reasoningPreview;
    m_packs.clear();
    if (conversation) {
        for (auto pack = conversation->sourcePacks.cbegin(); pack != conversation->sourcePacks.cend(); ++pack)
            m_packs.insert(pack.key(), pack.value());
    }
    m_conversationID = conversation ? std::optional<QUuid>(conversation->id) : std::nullopt;

    // Rows of messages still in the conversation stay (with their own state); the rest go.
    QHash<QUuid, Row> kept;
    for (Row &row : m_rows)
        kept.insert(row.message.id, row);
    QList<Row> rows;
    const QList<AIMessage> messages = conversation ? conversation->messages : QList<AIMessage>();
    rows.reserve(messages.size());
    for (const AIMessage &message : messages) {
        auto found = kept.find(message.id);
        if (found == kept.end()) {
            rows.append(makeRow(message));
            continue;
        }
        // The copy shares the slot and view pointers with the old row, which is how a built view
        // outlives the change of list.
        Row row = *found;
        kept.erase(found);
        if (!(row.message == message)) {
            row.message = message;
            if (row.view)
                row.view->setMessage(message, packOf(message), previewOf(message.id, m_previews));
            else
                row.slot->setFixedHeight(estimatedHeight(message));
        }
        rows.append(row);
    }
    // What is left in kept matched no new message. The view is a child of its slot and is deleted
    // with it.
    for (Row &gone : kept) {
        gone.slot->hide();
        gone.slot->deleteLater();
    }
    // Slots stay where they are while the old rows lead the new list in order (the usual case: an
    // answer added at the end); otherwise they are seated again in message order.
    qsizetype leading = 0;
    while (leading < m_rows.size() && leading < rows.size() && m_rows[leading].slot == rows[leading].slot)
        ++leading;
    // From A B C to A B C D, three slots lead and only D is inserted. From A B C to A C only one
    // leads, so A and C are taken out and both are inserted again after the hint.
    if (leading != m_rows.size()) {
        for (const Row &row : rows)
            m_column->removeWidget(row.slot);
        leading = 0;
    }
    int index = m_column->indexOf(m_hint) + 1 + int(leading);
    for (qsizetype i = leading; i < rows.size(); ++i) {
        m_column->insertWidget(index++, rows[i].slot);
        rows[i].slot->show();
    }
    m_rows = rows;
    m_hint->setVisible(conversation && conversation->messages.isEmpty() && !m_hint->text().isEmpty());

    const qsizetype length = m_rows.isEmpty() ? -1 : m_rows.constLast().message.text.size();
    const bool firstShow = !m_shownOnce;
    m_shownOnce = true;
    // Remembered so that a later updateMessage with a text of the same length does not start a
    // scroll.
    m_lastLength = length;
    // New slots have no position until the layout has run, and both branches below work from
    // positions.
    settleContentSize();
    if (!firstShow && (before != m_rows.size() || !sameConversation) && !m_rows.isEmpty())
        scrollToBottom(false);
    else
        buildNearView();
}

void MessageList::updateMessage(const AIMessage &message, const QHash<QUuid, QString> &reasoningPreview)
{
    m_previews = reasoningPreview;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        if (row.message.id != message.id)
            continue;
        row.message = message;
        if (row.view)
            row.view->setMessage(message, packOf(message), previewOf(message.id, m_previews));
        else
            row.slot->setFixedHeight(estimatedHeight(message));
        // Only the last message moves the list, and only when its length differs; a change of
        // state alone leaves the scroll position as it is.
        if (i == m_rows.size() - 1 && message.text.size() != m_lastLength) {
            m_lastLength = message.text.size();
            // Many deltas arrive between two paints: the list follows the bottom once, after the
            // grown row has been laid out.
            if (!m_followPending) {
                m_followPending = true;
                QTimer::singleShot(0, this, [this] {
                    m_followPending = false;
                    scrollToBottom(true);
                });
            }
        }
        return;
    }
}

AIMessageView *MessageList::view(const QUuid &messageID) const
{
    for (const Row &row : m_rows) {
        if (row.message.id == messageID)
            return row.view;
    }
    return nullptr;
}

qsizetype MessageList::builtRowCount() const
{
    return std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row &row) { return row.view != nullptr; });
}

// Has no time limit and, unlike buildNearView, does not correct the scroll position for rows that
// change height above the view.
void MessageList::buildAllRows()
{
    for (Row &row : m_rows)
        build(row);
    settleContentSize();
}

// Allows two points of slack, so 498 of 500 still counts as the bottom. It is also true when there
// is nothing to scroll.
bool MessageList::isFollowingBottom() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - 2;
}

void MessageList::settleContentSize()
{
    // The scroll area sizes its widget only when the layout's posted request arrives; rows built
    // or grown now must be measured now, so that keeping the view in place can use their heights.
    const int width = viewport()->width();
    const int height
        = m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width) : m_column->totalSizeHint().height();
    m_content->resize(width, std::max(height, viewport()->height()));
    // Applies the new positions at once, since buildNearView reads slot geometry straight
    // afterwards.
    m_column->activate();
}

void MessageList::buildNearView()
{
    if (m_building || m_rows.isEmpty())
        return;
    m_building = true;
    QScrollBar *bar = verticalScrollBar();
    const int margin = std::max(viewport()->height(), 200);
    // A bar with no range also reads as being at the bottom; without the second test, content that
    // first becomes scrollable here would jump to its end.
    const bool atBottom = isFollowingBottom() && bar->maximum() > 0;
    bool deferred = false;
    QElapsedTimer spent;
    spent.start();
    // Real heights differ from the estimates, so a finished pass can bring further rows into
    // range. It goes round again until a pass builds nothing, four times at most.
    for (int pass = 0; pass < 4 && !deferred; ++pass) {
        const int shown = bar->value();
        const int shownEnd = shown + viewport()->height();
        struct Built
        {
            Row *row;
            int before;
            bool above;
        };
        QList<Built> built;
        // Rows in view are built at once; rows a screen away only while this step has time left,
        // the rest on the next turn of the event loop, so a scroll step stays within a frame.
        for (const bool inView : {true, false}) {
            for (Row &row : m_rows) {
                if (row.view)
                    continue;
                const QRect place = row.slot->geometry();
                const bool visible = place.bottom() >= shown && place.top() <= shownEnd;
                // With a viewport of 600 scrolled to 1000, rows touching 1000 to 1600 are in view
                // and those touching 400 to 2200 are near.
                const bool near = place.bottom() >= shown - margin && place.top() <= shownEnd + margin;
                if (inView ? !visible : (visible || !near))
                    continue;
                // Rows in view are exempt from the limit, so the visible part is not left with
                // blank slots for lack of time.
                if (!inView && spent.elapsed() > 6) {
                    deferred = true;
                    break;
                }
                // The old height has to be noted before build, which removes the estimate. Only a
                // row that lies wholly above the view counts as above.
                built.append({&row, place.height(), place.bottom() < shown});
                build(row);
            }
        }
        if (built.isEmpty())
            break;
        settleContentSize();
        int shift = 0;
        for (const Built &entry : built) {
            // A row above that was estimated at 268 and turns out 348 high pushes the content down
            // by 80, so the bar moves by 80 as well.
            if (entry.above)
                shift += entry.row->slot->height() - entry.before;
        }
        if (atBottom)
            bar->setValue(bar->maximum());
        else if (shift != 0)
            bar->setValue(bar->value() + shift);
    }
    m_building = false;
    // One timer at a time: scroll steps that arrive before it fires do not queue more.
    if (deferred && !m_buildPending) {
        m_buildPending = true;
        QTimer::singleShot(0, this, [this] {
            m_buildPending = false;
            buildNearView();
        });
    }
}

void MessageList::scrollToBottom(bool animated)
{
    QScrollBar *bar = verticalScrollBar();
    // Rows near the end are built first, then the bar goes to the end of the content they make.
    m_building = true;
    bar->setValue(bar->maximum());
    m_building = false;
    buildNearView();
    settleContentSize();
    m_follow->stop();
    if (animated && isVisible()) {
        // The bar has already jumped, so the ease covers only the height gained since then.
        m_follow->setStartValue(bar->value());
        m_follow->setEndValue(bar->maximum());
        m_follow->start();
    } else {
        bar->setValue(bar->maximum());
    }
}

void MessageList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Waits for the next turn of the event loop, when the layout has taken the new size. A taller
    // viewport can bring more rows near without any scrolling.
    QTimer::singleShot(0, this, [this] { buildNearView(); });
}

bool MessageList::eventFilter(QObject *watched, QEvent *event)
{
    // Showing the content triggers a first build without the reader having to scroll. The event is
    // only observed, and still goes to the base class, which uses the same filter to follow its
    // widget's size.
    if (watched == m_content && event->type() == QEvent::Show)
        QTimer::singleShot(0, this, [this] { buildNearView(); });
    return QScrollArea::eventFilter(watched, event);
}

} // namespace ai::panel
