#pragma once

// ScreenPlaceholder: the plain page of a section whose screen comes in a later version: its title
// and one line about it, on the canvas colour, with room below for whatever the section adds.
// Thread: GUI thread.

#include "RoundedSurface.h"

class QVBoxLayout;

namespace ui {

class ScreenPlaceholder : public RoundedSurface
{
    Q_OBJECT
public:
    ScreenPlaceholder(const QString &title, const QString &detail, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    // The column below the texts.
    QVBoxLayout *content() const { return m_content; }

private:
    QString m_title;
    QVBoxLayout *m_content;
};

} // namespace ui
