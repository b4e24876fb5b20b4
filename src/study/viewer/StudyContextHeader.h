#pragma once

// StudyContextHeader: the strip above the study surface: the symbol of the component's kind, the
// course and Lernit title on one line, and the place in the sequence ("3 of 5") at the trailing
// edge, on the surface colour with a hairline below. Read by assistive technologies as one element
// whose name combines the title and the place.
// Thread: GUI thread.

#include <QWidget>

class QLabel;

namespace ui {
class ClampedText;
class SymbolView;
} // namespace ui

namespace study {

class StudyContextHeader : public QWidget
{
    Q_OBJECT

public:
    explicit StudyContextHeader(QWidget *parent = nullptr);

    // position: the "3 of 5" text, empty for none.
    void setContent(const QString &symbol, const QString &title, const QString &position);
    QString title() const;
    QString positionText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ui::SymbolView *m_symbol;
    ui::ClampedText *m_title;
    ui::ClampedText *m_position;
};

} // namespace study
