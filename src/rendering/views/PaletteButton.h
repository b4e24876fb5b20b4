#pragma once

// PaletteButton: a button of the formula palette: a label on a rounded rectangle (corner radius
// 10) filled with a theme colour, optionally outlined by a one-point line inside its edge, with
// horizontal padding and a minimum size. Space or Return presses it.
//
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

#include <optional>

namespace rendering {

class PaletteButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    struct Look
    {
        ui::NamedColor fill;
        std::optional<ui::NamedColor> border;
        ui::NamedColor text;
        QFont font;
        int padding = 10;
        QSize minimum;
    };

    PaletteButton(const QString &label, const Look &look, QWidget *parent = nullptr);

    const Look &look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};

} // namespace rendering
