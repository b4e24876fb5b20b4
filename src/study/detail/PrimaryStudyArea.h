#pragma once

// PrimaryStudyArea: where the learner starts studying on the Lernit page: the primary study
// button ("lernit-primary-study-button") with its explanation, or "Loading content…" while the
// components load, and below them the note button ("lernit-write-note-button") and, while a
// component can still be downloaded, the download button ("lernit-download-button").
// Thread: GUI thread. It reads the page's model on refresh() and calls its actions; a note
// request is reported through noteRequested.

#include "catalogue/LernitComponent.h"

#include <QWidget>

#include <optional>

class QPushButton;

namespace ui {
class ClampedText;
}

namespace study {

class LernitDetailModel;

class PrimaryStudyArea : public QWidget
{
    Q_OBJECT
public:
    PrimaryStudyArea(LernitDetailModel &model, QWidget *parent = nullptr);

    void refresh();

    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *noteButton() const { return m_note; }
    QPushButton *downloadButton() const { return m_download; }
    bool showsLoading() const;

Q_SIGNALS:
    void noteRequested();

private:
    LernitDetailModel &m_model;
    QPushButton *m_primary;
    ui::ClampedText *m_explanation;
    QWidget *m_loading;
    QPushButton *m_note;
    QPushButton *m_download;
    std::optional<catalogue::LernitComponent> m_primaryComponent;
    std::optional<catalogue::LernitComponent> m_downloadComponent;
};

} // namespace study
