#pragma once

// PresetPicker: "Choose a provider": the catalogue's presets in four fixed sections ("Tested
// providers", "More providers", "On your own computer", "Custom endpoint"), each holding the
// presets whose tier is exactly "mandatory", "preset", "local" or "custom", in catalogue order; a
// preset of any other tier is offered nowhere. Each row shows the display name and, when there
// are notes, the notes cut to two lines. Rows are reached with Tab or the arrow keys and chosen
// with Return, Space or a click. The picker stores nothing: a chosen row hands over the unsaved
// draft made for it from the preset when the row was built.
//
// Identifiers: "ai-preset-picker", rows "ai-preset-<preset id>", sections
// "ai-preset-section-<tier>", "ai-preset-picker-cancel".
// Thread: GUI thread. Ownership: the connection store is borrowed and outlives the picker.
// Signals: presetChosen with the draft, cancelled on "Cancel".

#include "ai/foundation/AIConnection.h"
#include "ai/foundation/AIProviderCatalogue.h"

#include <QWidget>

#include <array>

class QScrollArea;

namespace ai {
class AIConnectionStore;
}

namespace ai::screens {

class PresetPicker : public QWidget
{
    Q_OBJECT
public:
    struct Section
    {
        QString tier;
        QString title;
    };
    // The four sections in their order.
    static const std::array<Section, 4> &sections();

    PresetPicker(const AIProviderCatalogue &catalogue, const AIConnectionStore &connections, QWidget *parent = nullptr);

    static QString title();
    // The rows in the order shown (for keyboard movement and tests).
    const QList<QWidget *> &rows() const { return m_rows; }

Q_SIGNALS:
    void presetChosen(const ai::AIConnection &draft);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeRow(const AIProviderPreset &preset, const AIConnection &draft, QWidget *parent);

    QList<QWidget *> m_rows;
    QScrollArea *m_scroll = nullptr;
};

} // namespace ai::screens
