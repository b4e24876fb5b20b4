#pragma once

// StudySurfaceHost: the part of the study viewer that shows the component itself, by
// StudySurfaceChoice: the document pane (kept for the viewer's life and only hidden while another
// kind shows), a video player, a quick look, the web hand-off or the "not supported" notice.
// Players and the other one-off surfaces are made per component and deleted when it changes.
//
// Thread: GUI thread. Ownership: a child of the viewer; owns its surfaces. Signals:
// videoPositionReported for each report of the player, bound to the component it plays (the last
// pause arrives while the player closes after a switch); documentRetryRequested when the pane's
// "Try Again" is chosen.

#include "catalogue/LernitComponent.h"
#include "study/viewer/StudySurfaceChoice.h"

#include <QUrl>
#include <QWidget>

#include <optional>

namespace study {

class DocumentPane;

class StudySurfaceHost : public QWidget
{
    Q_OBJECT

public:
    explicit StudySurfaceHost(QWidget *parent);

    // Replaces the surface by the one for `component`; a video starts at `videoStartAt`. For a
    // document the viewer fills the pane by the loader's state.
    StudySurfaceChoice::Kind showComponent(const catalogue::LernitComponent &component,
        const std::optional<QUrl> &localURL, std::optional<double> videoStartAt);
    // Closes the one-off surface now: a player reports its last pause while the viewer can still
    // record it.
    void closeSurface();
    DocumentPane *documentPane() const { return m_documentPane; }

Q_SIGNALS:
    void videoPositionReported(
        const catalogue::LernitComponent &component, double seconds, std::optional<double> duration, bool paused);
    void documentRetryRequested();

private:
    QWidget *makeVideoSurface(
        const catalogue::LernitComponent &component, const QUrl &url, std::optional<double> startAt);

    QWidget *m_surface = nullptr;
    DocumentPane *m_documentPane = nullptr;
};

} // namespace study
