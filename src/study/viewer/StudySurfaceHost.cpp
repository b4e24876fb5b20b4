/*
 * Shows one surface at a time in a single layout and swaps it when the component changes.
 * showComponent() asks StudySurfaceChoice for the kind, closes the old surface and then builds the
 * new one or brings back the document pane. m_surface points at whatever is showing and may be the
 * same object as m_documentPane, which is why closeSurface() tells the two apart before deleting.
 */
#include "StudySurfaceHost.h"

#include "DocumentPane.h"
#include "StudyViewerTexts.h"
#include "WebPageHandOff.h"
#include "core/PlatformHost.h"
#include "study/media/QuickLookController.h"
#include "study/media/VideoStudyPlayer.h"
#include "ui/views/ContentUnavailableView.h"

#include <QVBoxLayout>

namespace study {

namespace {

QWidget *makeUnsupportedNotice(const catalogue::LernitComponent &component, QWidget *parent)
{
    auto *notice = new ui::ContentUnavailableView(
        QStringLiteral("questionmark.square.dashed"), ui::NamedColor::VInkSecondary, texts::notSupported(), parent);
    // Keeps the part before the first colon, so "host:8080" is shown as "host".
    const QString host = core::platformWebHost().section(QLatin1Char(':'), 0, 0);
    notice->setDescription(texts::notSupportedDescription(component.kindLabel(), host));
    return notice;
}

} // namespace

StudySurfaceHost::StudySurfaceHost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("component-surface"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

StudySurfaceChoice::Kind StudySurfaceHost::showComponent(const catalogue::LernitComponent &component,
    const std::optional<QUrl> &localURL, std::optional<double> videoStartAt)
{
    const StudySurfaceChoice choice = StudySurfaceChoice::choose(component, localURL);
    // Closing comes before building, so the old player's last pause is reported before a new
    // player exists.
    closeSurface();
    if (m_documentPane)
        m_documentPane->setVisible(choice.kind == StudySurfaceChoice::Kind::Document);

    switch (choice.kind) {
    case StudySurfaceChoice::Kind::Video:
        m_surface = makeVideoSurface(component, choice.url, videoStartAt);
        m_surface->setObjectName(QStringLiteral("component-video-player"));
        break;
    case StudySurfaceChoice::Kind::Document:
        // Made for the first document and reused afterwards. The connection belongs inside this
        // branch: made on every call, it would emit one retry request per document shown.
        if (!m_documentPane) {
            m_documentPane = new DocumentPane(this);
            connect(m_documentPane, &DocumentPane::retryRequested, this, &StudySurfaceHost::documentRetryRequested);
            layout()->addWidget(m_documentPane);
        }
        m_documentPane->show();
        m_surface = m_documentPane;
        // Returns early because the pane is already in the layout; the code after the switch adds
        // surfaces that are new each time.
        return choice.kind;
    case StudySurfaceChoice::Kind::QuickLook:
        m_surface = new QuickLookController(choice.url, component.displayTitle(), this);
        m_surface->setObjectName(QStringLiteral("component-quick-look"));
        break;
    case StudySurfaceChoice::Kind::WebPage:
        m_surface = new WebPageHandOff(choice.url, this);
        break;
    case StudySurfaceChoice::Kind::Unsupported:
        m_surface = makeUnsupportedNotice(component, this);
        m_surface->setObjectName(QStringLiteral("component-unsupported"));
        break;
    }
    layout()->addWidget(m_surface);
    m_surface->show();
    return choice.kind;
}

QWidget *StudySurfaceHost::makeVideoSurface(
    const catalogue::LernitComponent &component, const QUrl &url, std::optional<double> startAt)
{
    auto *player = new VideoStudyPlayer(url, startAt, this);
    // Reports are bound to the component this player plays, whatever the viewer shows by the time
    // they arrive (the last pause comes while the player closes after a switch).
    const catalogue::LernitComponent played = component;
    connect(player, &VideoStudyPlayer::positionReported, this,
        [this, played](double seconds, std::optional<double> duration) {
            Q_EMIT videoPositionReported(played, seconds, duration, false);
        });
    connect(
        player, &VideoStudyPlayer::pauseReported, this, [this, played](double seconds, std::optional<double> duration) {
            // The last argument is the only difference from the progress report above; it marks
            // the report as a pause.
            Q_EMIT videoPositionReported(played, seconds, duration, true);
        });
    return player;
}

void StudySurfaceHost::closeSurface()
{
    // The pane is only let go of here, not deleted or hidden. showComponent() sets its visibility
    // for the next kind.
    if (!m_surface || m_surface == m_documentPane) {
        m_surface = nullptr;
        return;
    }
    // close() has to run before the delete, while the player's connections still exist to carry
    // its pause report.
    if (auto *player = qobject_cast<VideoStudyPlayer *>(m_surface))
        player->close();
    // Deleted at once: a player's media pipeline must not outlive the viewer waiting for an event
    // loop that may not come. No surface switches components from one of its own signals.
    layout()->removeWidget(m_surface);
    delete m_surface;
    // Lets a second call return at the first test instead of deleting the same widget twice.
    m_surface = nullptr;
}

} // namespace study
