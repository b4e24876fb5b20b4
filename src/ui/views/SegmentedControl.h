#pragma once

// SegmentedControl: the house segmented control: a rounded track holding mutually exclusive
// segments, each its title with an optional symbol before it, the chosen one on the accent's soft
// fill. Tab reaches the segments; Left and Right walk them and choose; Space and Return choose. The
// control is read as a group under its accessible name, each segment as a checkable button.
//
// Thread: GUI thread. Signals: those of group() (idClicked when the learner picks a segment).

#include "ui/NamedColor.h"
#include "ui/views/ReturnClickButton.h"
#include "ui/views/RoundedSurface.h"

#include <QFont>
#include <QString>

class QButtonGroup;

namespace ui {

class SegmentButton : public ReturnClickButton
{
    Q_OBJECT
public:
    SegmentButton(const QString &title, const QString &symbol, const QFont &font, QWidget *parent = nullptr);

    // Whether a narrow row may cut the title short (with an ellipsis); otherwise the segment keeps
    // its whole title. Off at first.
    void setMayShorten(bool mayShorten);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_symbol;
    bool m_keyboardFocus = false;
    bool m_mayShorten = false;
};

class SegmentedControl : public RoundedSurface
{
    Q_OBJECT
public:
    // The track's colour and corner radius; the track is outlined with VControlBorder.
    SegmentedControl(NamedColor track, int radius, QWidget *parent = nullptr);

    // Appends a segment with the group id `id`.
    SegmentButton *addSegment(const QString &title, const QString &symbol, const QFont &font, int id);
    QButtonGroup *group() const { return m_group; }

private:
    QButtonGroup *m_group;
};

} // namespace ui
