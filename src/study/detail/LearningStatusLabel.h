#pragma once

// LearningStatusLabel: the shared pill of a Lernit's study status: "Not started" (circle),
// "In progress" (play.circle.fill) or "Completed" (checkmark.circle.fill) in a 13-point semibold
// rounded font, coloured by status, on a rounded plate of the same colour at 11 per cent.
// Read by assistive technologies as its text.
// Thread: GUI thread.

#include "learning/LernitLearningStatus.h"
#include "ui/NamedColor.h"

#include <QWidget>

namespace study {

class LearningStatusLabel : public QWidget
{
    Q_OBJECT
public:
    explicit LearningStatusLabel(learning::LernitLearningStatus status, QWidget *parent = nullptr);

    learning::LernitLearningStatus status() const { return m_status; }
    void setStatus(learning::LernitLearningStatus status);
    QString text() const;

    static QString symbolName(learning::LernitLearningStatus status);
    static ui::NamedColor color(learning::LernitLearningStatus status);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    learning::LernitLearningStatus m_status;
};

} // namespace study
