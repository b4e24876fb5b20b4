#pragma once

// NoResultsPanel: the Explore screen's answer to a search that matches nothing: a magnifier on a
// soft accent circle, "No Lernits match “<search>”", what the search looks at, and a "Clear
// search" button. Identifier "catalog-no-results".
// Thread: GUI thread.

#include "ui/views/RoundedSurface.h"

class QPushButton;

namespace ui {
class ClampedText;
}

namespace screens {

class NoResultsPanel : public ui::RoundedSurface
{
    Q_OBJECT
public:
    explicit NoResultsPanel(QWidget *parent = nullptr);

    // The search as typed; the title quotes it trimmed.
    void setSearchText(const QString &typed);
    QString title() const;
    QPushButton *clearButton() const { return m_clear; }

    static QString hint();

private:
    ui::ClampedText *m_title;
    QPushButton *m_clear;
};

} // namespace screens
