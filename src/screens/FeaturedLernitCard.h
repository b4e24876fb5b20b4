#pragma once

// FeaturedLernitCard: a featured Lernit on the Home page: its cover, the title (unstacked: two
// lines at most and always two lines high, so cards in a row align) and the instructor line (a
// blank line without an instructor). Unstacked it is 236 points wide for a horizontal row;
// stacked (accessibility text sizes) it takes the full width with a taller cover. One element for
// assistive technologies: "<title>, by <instructor>", hint "Opens Lernit details"; identifier
// "home-featured-lernit-<id>". No action of its own: the screen connects clicked().
// Thread: GUI thread. The cover loader is not owned and must outlive the card.

#include "catalogue/Lernit.h"
#include "ui/views/CardButton.h"

namespace ui {
class ClampedText;
class CoverImageLoader;
} // namespace ui

namespace screens {

enum class FeaturedLayout {
    Row, // 236 points wide, in a horizontal row
    Stacked, // full width, one under the other
};

// The title of a featured card: 15-point semibold, leading; in a row two lines at most that always
// take the height of two lines.
ui::ClampedText *makeFeaturedTitle(const QString &text, FeaturedLayout layout, QWidget *parent);

class FeaturedLernitCard : public ui::CardButton
{
    Q_OBJECT
public:
    static constexpr int rowCardWidth = 236;

    FeaturedLernitCard(const catalogue::Lernit &lernit, FeaturedLayout layout, ui::CoverImageLoader &covers,
        QWidget *parent = nullptr);

    const catalogue::Lernit &lernit() const { return m_lernit; }

private:
    catalogue::Lernit m_lernit;
};

} // namespace screens
