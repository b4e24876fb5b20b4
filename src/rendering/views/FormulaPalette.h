#pragma once

// FormulaPalette: the strip of snippet buttons shown with the note editor: a segmented picker of
// the five groups ("Symbol group") and a sideways-scrolling row with the "$…$" delimiter button
// first and one button per item of the chosen group. Pressing a button emits insertRequested with
// the snippet as listed (its "|" caret mark included; "$|$" for the delimiters). The palette knows
// nothing about the text view; every new palette starts at the Structure group. When the row is
// wider than the palette, chevron buttons at its ends ("formula-palette-scroll-back",
// "formula-palette-scroll-forward") show that more lies that way and scroll it by most of a view;
// each shows only while the row can move its way.
//
// Thread: GUI thread.

#include "rendering/FormulaPaletteItems.h"

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QScrollArea;

namespace rendering {

class FormulaPalette : public QWidget
{
    Q_OBJECT
public:
    explicit FormulaPalette(QWidget *parent = nullptr);

    FormulaPaletteGroup group() const { return m_group; }
    void setGroup(FormulaPaletteGroup group);
    // The delimiter button, then the item buttons of the group, in order.
    QList<QAbstractButton *> rowButtons() const;
    QAbstractButton *segment(FormulaPaletteGroup group) const;

Q_SIGNALS:
    void insertRequested(const QString &snippet);

private:
    void fillRow();
    void updateScrollButtons();

    FormulaPaletteGroup m_group = FormulaPaletteGroup::Structure;
    QButtonGroup *m_segments;
    QHBoxLayout *m_row;
    QAbstractButton *m_delimiters;
    QList<QAbstractButton *> m_items;
    QScrollArea *m_scroller;
    QAbstractButton *m_scrollBack;
    QAbstractButton *m_scrollForward;
};

} // namespace rendering
