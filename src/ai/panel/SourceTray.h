#pragma once

// SourceTray: the "Using:" line of the Ask-AI panel: the sources the next question carries as
// removable chips in a horizontally scrolling row, followed by the rough token estimate ("≈ 1.2k",
// read as "About 1234 tokens") when it is at least 1; without sources, the general-knowledge line
// "ai-tray-empty". A plain view: it shows what it is given and reports the learner's actions.
// Thread: GUI thread. Signals: removeRequested(source) from a chip's remove button; pinToggled()
// from the current-page chip's pin.

#include "ai/grounding/SourceAttachment.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;

namespace ui {
class ClampedText;
}

namespace ai::panel {

class SourceChip;

class SourceTray : public QWidget
{
    Q_OBJECT
public:
    explicit SourceTray(QWidget *parent = nullptr);

    void setSources(
        const QList<grounding::SourceAttachment> &attachments, bool followsPage, bool pinned, qint64 estimate);
    QList<SourceChip *> chips() const { return m_chips; }

Q_SIGNALS:
    void removeRequested(const ai::grounding::SourceAttachment &attachment);
    void pinToggled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ui::ClampedText *m_empty;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    ui::ClampedText *m_estimate;
    QList<SourceChip *> m_chips;
};

} // namespace ai::panel
