#pragma once

// ComponentRow: one of the learner's components on the Lernit page: its kind symbol, title and
// facts (kind, size, "Offline", "Completed"), then the open button ("component-open-<id>") and at
// most one of the download button ("component-download-<id>", a small spinner and disabled while
// it runs) and the "Streaming only" note. A one-point divider runs along its bottom. The row
// shows a state computed by its section and only touches what changed.
// Thread: GUI thread.

#include "catalogue/LernitComponent.h"

#include <QWidget>

#include <optional>

class QPushButton;

namespace ui {
class ActivityIndicator;
class ClampedText;
class SymbolLabel;
} // namespace ui

namespace study {

struct ComponentRowState
{
    enum class Download {
        None,
        Button,
        Downloading,
        StreamingOnly,
    };

    std::optional<QString> size;
    bool offline = false;
    bool completed = false;
    bool hasOpenButton = false;
    QString openTitle;
    QString openSymbol;
    Download download = Download::None;

    bool operator==(const ComponentRowState &) const = default;
};

class ComponentRow : public QWidget
{
    Q_OBJECT
public:
    ComponentRow(const catalogue::LernitComponent &component, QWidget *parent = nullptr);

    const catalogue::LernitComponent &component() const { return m_component; }
    const ComponentRowState &state() const { return m_state; }
    void setState(const ComponentRowState &state);

    // The facts line as shown, left to right.
    QStringList facts() const;

Q_SIGNALS:
    void openRequested(const catalogue::LernitComponent &component);
    void downloadRequested(const catalogue::LernitComponent &component);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    catalogue::LernitComponent m_component;
    ComponentRowState m_state;
    bool m_applied = false;
    ui::ClampedText *m_kind;
    ui::ClampedText *m_size;
    ui::SymbolLabel *m_offline;
    ui::SymbolLabel *m_completed;
    QPushButton *m_open;
    QPushButton *m_download;
    ui::ActivityIndicator *m_spinner;
    ui::SymbolLabel *m_streaming;
};

} // namespace study
