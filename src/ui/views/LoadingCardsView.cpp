/*
 * Builds its whole content once, in the constructor, and leaves it unchanged afterwards. The text
 * size is turned into the layout choice at that moment, so a later change of text size needs a new
 * view. Each card from makeCard goes straight into the grid, and bar() supplies the muted blocks
 * that stand in for lines of text.
 */
#include "LoadingCardsView.h"

#include "AdaptiveGridLayout.h"
#include "RoundedSurface.h"

#include <QBoxLayout>

namespace ui {

namespace {

constexpr int kThumbnailWidth = 76;

// The Expanding policy lets the bar fill its column up to maximumWidth, so a narrow card shortens
// it instead of overflowing.
QWidget *bar(QWidget *parent, int maximumWidth, int height, qreal radius)
{
    auto *block = new RoundedSurface(NamedColor::VSurfaceMuted, radius, parent);
    block->setFixedHeight(height);
    block->setMaximumWidth(maximumWidth);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return block;
}

} // namespace

LoadingCardsView::LoadingCardsView(QWidget *parent) : LoadingCardsView(currentDynamicTypeSize(), parent) { }

// The two flags are set in the initialiser list because the body already depends on them:
// gridSpacing() reads m_wide and makeCard() reads m_large.
LoadingCardsView::LoadingCardsView(DynamicTypeSize textSize, QWidget *parent)
    : QWidget(parent), m_wide(!isAccessibilitySize(textSize)), m_large(isAccessibilitySize(textSize))
{
    setObjectName(QStringLiteral("loading-cards"));
    setAccessibleName(tr("Loading Lernits"));
    auto *grid = new AdaptiveGridLayout(320, 460, gridSpacing(), this);
    for (int index = 0; index < cardCount; ++index)
        grid->addWidget(makeCard(index));
}

int LoadingCardsView::gridSpacing() const
{
    return m_wide ? 20 : 12;
}

QWidget *LoadingCardsView::makeCard(int index)
{
    auto *card = new RoundedSurface(NamedColor::VSurface, 18, this);
    card->setBorder(NamedColor::VDivider);
    card->setObjectName(QStringLiteral("loading-card-") + QString::number(index));

    auto *bars = new QWidget(card);
    auto *barColumn = new QVBoxLayout(bars);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(6);
    barColumn->addWidget(bar(bars, QWIDGETSIZE_MAX, 14, 4));
    barColumn->addWidget(bar(bars, 180, 14, 4));
    barColumn->addWidget(bar(bars, 130, 9, 3));
    // Takes the spare height, so the bars stay together at the top.
    barColumn->addStretch(1);

    auto *image = new RoundedSurface(NamedColor::VSurfaceMuted, 12, card);
    QBoxLayout *layout = nullptr;
    if (m_large) {
        layout = new QVBoxLayout(card);
        layout->setSpacing(12);
        layout->setContentsMargins(12, 12, 12, 12);
        image->setFixedHeight(164);
        layout->addWidget(image);
    } else {
        layout = new QHBoxLayout(card);
        layout->setSpacing(10);
        layout->setContentsMargins(10, 10, 10, 10);
        // 76 × 0.76 is 57.76, so the thumbnail is 76 by 58.
        image->setFixedSize(kThumbnailWidth, qRound(kThumbnailWidth * 0.76));
        layout->addWidget(image, 0, Qt::AlignTop);
    }
    layout->addWidget(bars, 1);
    return card;
}

} // namespace ui
