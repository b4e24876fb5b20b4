#pragma once

// SelectableText: plain text (never markup) in a theme colour that the learner can select with the
// mouse or keyboard and copy; wraps at word boundaries. Follows the applied colour scheme.
// Thread: GUI thread.

#include "ui/NamedColor.h"

#include <QLabel>

namespace ai::panel {

class SelectableText : public QLabel
{
    Q_OBJECT
public:
    SelectableText(const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent = nullptr);

    ui::NamedColor color() const { return m_color; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColor();

    ui::NamedColor m_color;
};

} // namespace ai::panel
