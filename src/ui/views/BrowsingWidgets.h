#pragma once

// Small building blocks the screens share: a text in a theme font and colour, a section under a
// heading, a label of a system symbol beside a text, and a linear progress bar.
// Thread: GUI thread.

#include "ui/NamedColor.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>
#include <QFont>
#include <QString>
#include <QWidget>

namespace ui {

// The one-point divider in the theme's divider colour under a screen's header or bar.
void addDivider(QBoxLayout *layout, QWidget *parent);

// A plain text (never markup) in a font and theme colour; `lines` 0 means as many as needed.
ui::ClampedText *makeText(const QString &text, const QFont &font, ui::NamedColor color, int lines, QWidget *parent);
inline ui::ClampedText *makeText(const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent)
{
    return makeText(text, font, color, 0, parent);
}

// A column under a heading (read as a heading by assistive technology): the caller adds the
// section's content to `layout`, below the heading.
struct HeadedSection
{
    QWidget *widget;
    QVBoxLayout *layout;
    ui::ClampedText *heading;
};
HeadedSection makeHeadedSection(
    const QString &title, const QFont &font, ui::NamedColor color, int spacing, QWidget *parent);

// A system symbol beside a text, both in one colour, read as the text alone.
class SymbolLabel : public QWidget
{
    Q_OBJECT
public:
    SymbolLabel(
        const QString &symbol, const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent = nullptr);

    QString text() const;
    QString symbol() const { return m_symbol; }
    ui::NamedColor color() const { return m_color; }

private:
    QString m_symbol;
    ui::NamedColor m_color;
    ui::ClampedText *m_text;
};

// A thin rounded bar showing `value` out of `total` in a tint over a muted track.
class LinearProgressBar : public QWidget
{
    Q_OBJECT
public:
    LinearProgressBar(qint64 value, qint64 total, ui::NamedColor tint, QWidget *parent = nullptr);

    double fraction() const;
    qint64 value() const { return m_value; }
    qint64 total() const { return m_total; }
    void setValue(qint64 value);
    void setProgress(qint64 value, qint64 total);
    ui::NamedColor tint() const { return m_tint; }

    QSize sizeHint() const override { return {120, 6}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_value;
    qint64 m_total;
    ui::NamedColor m_tint;
};

} // namespace ui
