#pragma once

// VirtualCardGrid: a card grid for long lists. It lays out `count` cards in adaptive columns (as
// many as fit at the minimum width, each at most the maximum, the grid centred) with rows of one
// height, and makes widgets only for the rows inside the scroll area's visible part plus a margin
// above and below; scrolling makes the cards coming into view and drops those leaving it. Its own
// height is that of every row, so the scroll bar covers the whole list. Given a refill, the grid
// reuses cards instead: a card leaving the range is refilled with an entering one's item, which
// keeps scrolling free of widget construction. The cards made follow one another in the Tab order
// by index.
//
// The grid finds the scroll area it sits in (the nearest QAbstractScrollArea ancestor) when it is
// shown. The factory builds one card (parent given); the row height comes from the caller for a
// column width (cards are given the whole row height). The refill gives a card made by the
// factory the item at an index (it returns false for a card it cannot take, which is then dropped);
// the card keeps every connection made when it was built, so those must not hold its first item.
// The card holding the focus is kept (not hidden, not refilled) while it is out of range. With a
// refill, the spare cards the widest range needs are built, hidden, once the grid has settled in
// view, so that a scroll step does not build the cards that join the range as it first widens.
//
// Thread: GUI thread. Ownership: owns the cards it made. setCards drops every card.

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

namespace ui {

class VirtualCardGrid : public QWidget
{
    Q_OBJECT
public:
    using CardFactory = std::function<QWidget *(qsizetype index, QWidget *parent)>;
    using CardRefill = std::function<bool(QWidget *card, qsizetype index)>;
    using RowHeight = std::function<int(int columnWidth)>;

    VirtualCardGrid(int minimumColumnWidth, int maximumColumnWidth, QWidget *parent = nullptr);

    void setSpacing(int spacing);
    int spacing() const { return m_spacing; }
    void setRowHeight(RowHeight rowHeight);
    // Replaces the cards: `count` of them, built by `factory` (or, given `refill`, reused) as they
    // come into view.
    void setCards(qsizetype count, CardFactory factory, CardRefill refill = {});
    qsizetype count() const { return m_count; }

    int columnCount(int width) const;
    int columnWidth(int width) const;
    int rowHeightFor(int columnWidth) const;
    // The card at `index` when it exists as a widget, else null.
    QWidget *cardAt(qsizetype index) const { return m_cards.value(index); }
    // The index of the item a card shows now; -1 for a spare card or a widget the grid does not hold.
    // A refilled card's connections use it to act on the item shown at the time.
    qsizetype indexOf(const QWidget *card) const;
    // Hands the card at `index` over to the caller (null when it is not made): the grid forgets
    // it and will not delete it. A caller keeping a card across setCards returns it from the new
    // factory (its parent is still the grid) or deletes it.
    QWidget *takeCard(qsizetype index) { return m_cards.take(index); }
    // How many cards show an item now (spare cards kept for reuse are not counted).
    qsizetype materializedCount() const { return m_cards.size(); }
    // How many cards the factory has built since setCards.
    qsizetype builtCount() const { return m_built; }
    // The extra height made above and below the visible part.
    static constexpr int overscan = 400;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Makes the cards for the part in view now (normally on scroll, resize and show).
    void updateVisibleCards();
    // Scrolls the scroll area so the card at `index` is in view.
    void ensureVisible(qsizetype index);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attachToScrollArea();
    void dropAllCards();
    void drop(QWidget *card);
    QWidget *cardFor(qsizetype index);
    void orderFocusChain();
    static QWidget *nextInFocusChainAfter(QWidget *card);
    void queueSpares();
    void buildSpares();
    qsizetype cardsInWidestRange() const;
    QRect cellRect(qsizetype index, int width) const;
    QRect visiblePart() const;

    int m_minimumColumnWidth;
    int m_maximumColumnWidth;
    int m_spacing = 20;
    RowHeight m_rowHeight;
    mutable QHash<int, int> m_rowHeightCache;
    qsizetype m_count = 0;
    CardFactory m_factory;
    CardRefill m_refill;
    QHash<qsizetype, QWidget *> m_cards;
    QList<QWidget *> m_spare;
    qsizetype m_built = 0;
    QPointer<QAbstractScrollArea> m_scrollArea;
    QPointer<QWidget> m_viewport;
    bool m_updateQueued = false;
    bool m_updating = false;
    bool m_sparesQueued = false;
};

} // namespace ui
