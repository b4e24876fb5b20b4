#pragma once

// SourceChip: one source of the tray as a small capsule: for the current page a pin button, then
// the source's label, then a remove button. The chip is "ai-tray-" + the source's id and is read as
// one group named after its label.
// Thread: GUI thread. Signals: removeRequested() from the remove button; pinToggled() from the pin.

#include "ai/grounding/SourceAttachment.h"
#include "ui/views/RoundedSurface.h"

namespace ai::panel {

class PanelButton;

class SourceChip : public ui::RoundedSurface
{
    Q_OBJECT
public:
    SourceChip(const grounding::SourceAttachment &attachment, bool pinned, QWidget *parent = nullptr);

    const grounding::SourceAttachment &attachment() const { return m_attachment; }
    // Null except on the current-page chip.
    PanelButton *pinButton() const { return m_pin; }
    PanelButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested();
    void pinToggled();

private:
    grounding::SourceAttachment m_attachment;
    PanelButton *m_pin = nullptr;
    PanelButton *m_remove;
};

} // namespace ai::panel
