#pragma once

// CompactLernitRow: one Lernit on one line, for the Home page's lists and the enrolled list: a
// small cover, the title (2 lines at most) over the instructor as delivered, an optional trailing
// text (a progress such as "2/5" or "In progress", never truncated: the title gives way) and a
// chevron, with a hairline under it. In accessibility text sizes the cover and chevron go and the
// trailing text sits under the title. The whole row is the hit area; no action of its own: the
// screen connects clicked(). setTrailing() changes the trailing text in place.
// Thread: GUI thread. The cover loader is not owned and must outlive the row.

#include "catalogue/Lernit.h"
#include "ui/views/ReturnClickButton.h"

#include <optional>

namespace ui {
class ClampedText;
class CoverImageLoader;
} // namespace ui

namespace screens {

class CompactLernitRow : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    CompactLernitRow(const catalogue::Lernit &lernit, std::optional<QString> trailing, ui::CoverImageLoader &covers,
        QWidget *parent = nullptr);

    const catalogue::Lernit &lernit() const { return m_lernit; }
    std::optional<QString> trailing() const { return m_trailingText; }
    void setTrailing(const std::optional<QString> &trailing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void applyTrailing();
    void updateAccessibleName();

    catalogue::Lernit m_lernit;
    std::optional<QString> m_trailingText;
    ui::ClampedText *m_trailing = nullptr;
    bool m_keyboardFocus = false;
};

} // namespace screens
