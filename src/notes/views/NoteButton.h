#pragma once

// NoteButton: the editor's small text buttons (Cancel, Save, Tools, Clear, Formula tools), the
// segments of its pickers and the items of the tool palette: a label with an optional symbol in a
// theme colour, a soft accent fill while checked or pressed, a focus ring for the keyboard, at
// least 44 points high for text buttons. Return and Space click it.
//
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"

#include <QFont>

#include <optional>

namespace notes {

class NoteButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    static constexpr int defaultMinimumHeight = 36;

    enum class Role {
        Plain, // accent text
        Destructive, // coral text
        Segment, // ink text; checkable, filled while checked
    };

    NoteButton(const QString &text, Role role, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }
    void setLabelFont(const QFont &font);
    void setMinimumHeightPoints(int points);
    // A colour swatch drawn before the text (the palette's ink colours).
    void setSwatch(std::optional<QColor> swatch);
    // A fill drawn behind the label at rest (the split-width menu's soft accent capsule).
    void setFill(std::optional<ui::NamedColor> fill);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ui::NamedColor textColor() const;

    Role m_role;
    QString m_symbol;
    QFont m_font;
    int m_minimumHeight = defaultMinimumHeight;
    std::optional<QColor> m_swatch;
    std::optional<ui::NamedColor> m_fill;
};

} // namespace notes
