#pragma once

// LernitCard: one Lernit in the catalogue grids and lists: cover, title, instructor, summary and,
// when its details are saved on the device, a "Saved" badge over the cover. At the standard text
// sizes the 76-point cover sits beside the text; at the accessibility sizes a 164-point cover
// spans the card above it. The card has no action of its own: the screen connects clicked().
// For assistive technologies it is one button with the label of LernitCardText, the hint "Opens
// Lernit details" and the identifier (objectName) "lernit-card-<id>".
//
// Thread: GUI thread. The cover loader is not owned; a card made without one shows no cover from
// an address (see LernitImage).

#include "catalogue/Lernit.h"
#include "ui/CoverImageLoader.h"
#include "ui/DynamicTypeSize.h"
#include "ui/LernitCardText.h"
#include "ui/views/ReturnClickButton.h"

#include <QUrl>

#include <optional>

class QBoxLayout;

namespace ui {

class ClampedText;
class LernitImage;

class LernitCard : public ReturnClickButton
{
    Q_OBJECT
public:
    LernitCard(const catalogue::Lernit &lernit, std::optional<QUrl> localImageURL, SavedOnDevice saved,
        QWidget *parent = nullptr);
    LernitCard(const catalogue::Lernit &lernit, std::optional<QUrl> localImageURL, SavedOnDevice saved,
        DynamicTypeSize textSize, QWidget *parent = nullptr, CoverImageLoader *loader = nullptr);

    static constexpr qreal thumbnailWidth = 76;

    // The optional lines a list's cards show: a line is counted when some Lernit of the list has it.
    struct OptionalLines
    {
        bool instructor = false;
        bool summary = false;
    };
    // A Lernit whose texts fill every line a card gives them (the optional lines only when asked):
    // its card is as tall as the tallest card of the list at any column width, so grids size their
    // rows from it without building every card.
    static catalogue::Lernit tallestLernit(OptionalLines lines);

    // Shows another Lernit as a card made for it would (identifier, label, texts, cover, badge),
    // so a long list can reuse the cards that scroll out of view. The text size stays the one the
    // card was made with.
    void setContent(const catalogue::Lernit &lernit, std::optional<QUrl> localImageURL, SavedOnDevice saved);

    const catalogue::Lernit &lernit() const { return m_lernit; }
    LernitImage *cover() const { return m_cover; }
    bool isLarge() const { return m_large; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void setSaved(SavedOnDevice saved);
    ClampedText *makeInstructor(const QString &text);
    ClampedText *makeSummary(const QString &text);

    catalogue::Lernit m_lernit;
    bool m_large;
    LernitImage *m_cover;
    QWidget *m_badge = nullptr;
    QBoxLayout *m_column = nullptr;
    ClampedText *m_title = nullptr;
    ClampedText *m_instructor = nullptr;
    ClampedText *m_summary = nullptr;
    bool m_keyboardFocus = false;
};

} // namespace ui
