#pragma once

// ScreenHeader: the one header of the sidebar's sections, fixed above their scrolling column, in
// two rows of fixed height so every section's header is as tall as every other's:
//   - the bar: leading items (sidebar toggle, brand mark or logo button), a flexible space, and
//     trailing items (the section's actions, the account button);
//   - the title row: the section's title in the one header style, an optional subtitle beside it,
//     and an optional accessory after them (a search field, a picker) up to a maximum width.
// Both rows keep their leading and trailing edges on those of the column given to `alignWith`, so
// the title starts exactly where the column's first card starts, at any width and whether or not
// the column's scroll bar shows.
// Thread: GUI thread. Ownership: items added become the header's children.

#include "ui/views/RoundedSurface.h"

#include <QPointer>

class QHBoxLayout;
class QVBoxLayout;

namespace ui {

class ClampedText;

class ScreenHeader : public RoundedSurface
{
    Q_OBJECT
public:
    static constexpr int barHeight = 44;
    static constexpr int titleRowHeight = 48;
    static constexpr int topPadding = 6;
    static constexpr int bottomPadding = 10;
    // The padding of each side while no column is given, and under the column's own.
    static constexpr int defaultSide = 32;

    explicit ScreenHeader(const QString &title, QWidget *parent = nullptr);

    ClampedText *title() const { return m_title; }
    ClampedText *subtitle() const { return m_subtitle; }
    void setTitle(const QString &title);
    // An empty subtitle hides it.
    void setSubtitle(const QString &subtitle);

    void addLeading(QWidget *widget);
    void addTrailing(QWidget *widget);
    // The widget after the title: it takes the free width of the row up to `maximumWidth`.
    void setAccessory(QWidget *widget, int maximumWidth);
    QWidget *accessory() const { return m_accessory; }

    // Keeps both rows on the leading and trailing content edges of `column` (a widget whose layout
    // margins inset its content, such as a ScreenScrollArea's column widget).
    void alignWith(QWidget *column);
    // The padding used until the column has been laid out.
    void setSidePadding(int side);
    QMargins padding() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void realign();

    QVBoxLayout *m_layout;
    QHBoxLayout *m_leading;
    QHBoxLayout *m_trailing;
    QHBoxLayout *m_titleRow;
    ClampedText *m_title;
    ClampedText *m_subtitle;
    QWidget *m_accessory = nullptr;
    QPointer<QWidget> m_column;
    int m_side = defaultSide;
};

} // namespace ui
