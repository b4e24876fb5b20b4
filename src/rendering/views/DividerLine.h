#pragma once

// DividerLine: a one-point horizontal rule in the theme's divider colour.
// Thread: GUI thread.

#include <QWidget>

namespace rendering {

class DividerLine : public QWidget
{
    Q_OBJECT
public:
    explicit DividerLine(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace rendering
