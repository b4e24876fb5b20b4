#pragma once

// LernitStudySection: "Personal study tools" on the Lernit page, in its card: the title with the
// status pill (side by side when they fit, else the pill below), the status menu
// ("lernit-progress-menu", one item per status, a check mark on the current one), the note button
// ("lernit-note-button", with a pen mark when the note holds handwriting) and the line on privacy.
// Thread: GUI thread. It reads the page's model on refresh(); choosing a status calls the model,
// a note request is reported through noteRequested.

#include "learning/LernitLearningStatus.h"
#include "ui/views/RoundedSurface.h"

class QGridLayout;
class QMenu;

namespace ui {
class CardButton;
class ClampedText;
class SymbolLabel;
class SymbolView;
} // namespace ui

namespace study {

class LearningStatusLabel;
class LernitDetailModel;

class LernitStudySection : public ui::RoundedSurface
{
    Q_OBJECT
public:
    LernitStudySection(LernitDetailModel &model, QWidget *parent = nullptr);

    void refresh();

    LearningStatusLabel *statusLabel() const { return m_status; }
    QMenu *statusMenu() const { return m_menu; }
    ui::CardButton *noteButton() const { return m_note; }
    QString noteTitle() const;
    bool showsHandwritingMark() const;
    bool headerIsStacked() const { return m_stacked; }

protected:
    void resizeEvent(QResizeEvent *event) override;

Q_SIGNALS:
    void noteRequested();

private:
    void arrangeHeader();
    void fillMenu();

    LernitDetailModel &m_model;
    ui::SymbolLabel *m_title;
    LearningStatusLabel *m_status;
    QGridLayout *m_header;
    bool m_stacked = false;
    bool m_arranged = false;
    ui::CardButton *m_menuFace;
    QMenu *m_menu;
    ui::CardButton *m_note;
    ui::ClampedText *m_noteText;
    ui::SymbolView *m_handwriting;
};

} // namespace study
