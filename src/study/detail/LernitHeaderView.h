#pragma once

// LernitHeaderView: the header of the Lernit page: the "LERNIT" label, the title, the instructor
// row and the summary (left out when empty). Until the detail load has returned, a Lernit without
// an instructor name shows "Loading instructor…" with a small spinner; afterwards the name or the
// catalogue's fallback label. The instructor row is one element for assistive technologies.
// Thread: GUI thread.

#include "catalogue/Lernit.h"

#include <QWidget>

namespace ui {
class ActivityIndicator;
class ClampedText;
} // namespace ui

namespace study {

class LernitHeaderView : public QWidget
{
    Q_OBJECT
public:
    explicit LernitHeaderView(QWidget *parent = nullptr);

    void setLernit(const catalogue::Lernit &lernit, bool didAttemptDetail);

    QString title() const;
    QString instructorText() const;
    bool isLoadingInstructor() const;
    QString summary() const;

private:
    ui::ClampedText *m_title;
    QWidget *m_instructorRow;
    ui::ClampedText *m_instructor;
    ui::ClampedText *m_loading;
    ui::ActivityIndicator *m_spinner;
    ui::ClampedText *m_summary;
};

} // namespace study
