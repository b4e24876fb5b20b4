#pragma once

// LoadingCardsView: six static placeholder cards in the card grid, shown by a list screen while
// its list is empty and loading. Wide (20-point spacing, thumbnail beside the bars) unless the
// text size is an accessibility size (12-point spacing, a full-width 164-point block above the
// bars). Read by assistive technologies as one element, "Loading Lernits".
// Thread: GUI thread.

#include "ui/DynamicTypeSize.h"

#include <QWidget>

namespace ui {

class LoadingCardsView : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingCardsView(QWidget *parent = nullptr);
    LoadingCardsView(DynamicTypeSize textSize, QWidget *parent = nullptr);

    static constexpr int cardCount = 6;
    bool isWide() const { return m_wide; }
    int gridSpacing() const;

private:
    QWidget *makeCard(int index);

    bool m_wide;
    bool m_large;
};

} // namespace ui
