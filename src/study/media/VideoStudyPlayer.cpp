/*
 * Plays one video at a time inside a widget and passes on the place reached. load() makes a new
 * resume gate and, for a playable address, a new engine object; the engine's signals then feed the
 * gate, which decides when to seek to the start time and when reports may go out, and the state
 * moves from Loading to Ready. Failure and release both send a last pause where one is due and
 * then clear m_player, so later calls find no engine. The two timers belong to the widget and
 * serve one video after another: one limits loading, the other paces progress reports.
 */
#include "VideoStudyPlayer.h"

#include "MediaTexts.h"
#include "PlaybackSpeed.h"
#include "VideoControlBar.h"
#include "VideoFrameView.h"
#include "VideoResumeGate.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/SymbolView.h"

#include <QAudioOutput>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace study {

namespace {

constexpr int kProgressIntervalMs = 1000;
constexpr double kKeyStepSeconds = 5.0;
// How long a video may take to load before the player gives up with a message: a local file
// decodes in well under a second, a stream may have to wait for a slow network.
constexpr int kLocalLoadLimitMs = 20'000;
constexpr int kStreamLoadLimitMs = 60'000;

// Picks the message by the kind of error; the source matters for ResourceError alone. NoError can
// arrive here too, because handleMediaStatus() sends InvalidMedia through handleError() whatever
// error() holds, and it then gets the undecodable text.
QString videoErrorText(QMediaPlayer::Error error, VideoSourceKind source)
{
    switch (error) {
    case QMediaPlayer::NetworkError:
        return MediaTexts::videoNetworkFailure();
    case QMediaPlayer::AccessDeniedError:
        return MediaTexts::videoAccessDenied();
    case QMediaPlayer::ResourceError:
        // For a stream this is an address that could not be read (refused, missing, a failed
        // connection or certificate), not a damaged file.
        return source == VideoSourceKind::HttpsStream ? MediaTexts::videoNetworkFailure()
                                                      : MediaTexts::videoUndecodable();
    case QMediaPlayer::NoError:
    case QMediaPlayer::FormatError:
        break;
    }
    return MediaTexts::videoUndecodable();
}

} // namespace

VideoStudyPlayer::VideoStudyPlayer(const QUrl &url, std::optional<double> startAt, QWidget *parent)
    : QWidget(parent), m_controls(new VideoControlBar(this)), m_progressTimer(new QTimer(this)),
      m_loadWatchdog(new QTimer(this))
{
    // Queued connections can carry a report only once its type is registered at run time.
    qRegisterMetaType<study::VideoPlaybackReport>();
    // A QWidget subclass needs this attribute to paint a style sheet background. In the selector
    // below, Qt style sheets write the namespace separator as two hyphens.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("study--VideoStudyPlayer { background: black; }"));
    // Lets the widget take focus by click or Tab; without focus keyPressEvent() would not get the
    // keys.
    setFocusPolicy(Qt::StrongFocus);

    m_videoView = new VideoFrameView(this);
    m_videoView->setObjectName(QStringLiteral("component-video-surface"));

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("component-video-loading"));
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new ui::ActivityIndicator(ui::NamedColor::VOnBrand, 28, m_loading), 0, Qt::AlignHCenter);
    auto *loadingText = new QLabel(MediaTexts::videoLoading(), m_loading);
    loadingText->setStyleSheet(QStringLiteral("color: white;"));
    loadingText->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
    loadingLayout->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingLayout->addStretch();

    m_noticePage = new QWidget(this);
    auto *noticeLayout = new QVBoxLayout(m_noticePage);
    noticeLayout->setContentsMargins(32, 24, 32, 24);
    noticeLayout->setSpacing(12);
    noticeLayout->addStretch();
    auto *icon = new ui::SymbolView(
        QStringLiteral("exclamationmark.triangle.fill"), 32, ui::NamedColor::VOnBrand, m_noticePage);
    noticeLayout->addWidget(icon, 0, Qt::AlignHCenter);
    m_noticeLabel = new QLabel(m_noticePage);
    m_noticeLabel->setObjectName(QStringLiteral("component-video-notice"));
    // Plain text keeps a message that contains markup characters from being rendered as rich text.
    m_noticeLabel->setTextFormat(Qt::PlainText);
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setAlignment(Qt::AlignCenter);
    m_noticeLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_noticeLabel->setFont(ui::VarnelTheme::font(ui::TextStyle::Callout));
    noticeLayout->addWidget(m_noticeLabel);
    noticeLayout->addStretch();

    auto *stage = new QWidget(this);
    m_stack = new QStackedLayout(stage);
    // StackAll keeps all pages visible at once and setCurrentWidget() only raises one, so the
    // loading page can lie over the video. This is why load(), showNotice() and setState() also
    // show and hide pages themselves.
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->addWidget(m_noticePage);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_videoView);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(stage, 1);
    layout->addWidget(m_controls);

    m_loadWatchdog->setSingleShot(true);
    connect(m_loadWatchdog, &QTimer::timeout, this, &VideoStudyPlayer::loadTimedOut);
    m_progressTimer->setInterval(kProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, &VideoStudyPlayer::reportProgress);
    connect(m_controls, &VideoControlBar::playPauseRequested, this, [this] { isPlaying() ? pause() : play(); });
    connect(m_controls, &VideoControlBar::seekRequested, this, &VideoStudyPlayer::seekTo);
    connect(m_controls, &VideoControlBar::rateRequested, this, &VideoStudyPlayer::setPlaybackRate);

    // Must come last: load() uses the pages, the stack, the controls and both timers set up above.
    load(url, startAt);
}

// The body runs while the gate, the controls and the signal connections still exist, so the final
// pause and the change to Closed can still be delivered.
VideoStudyPlayer::~VideoStudyPlayer()
{
    close();
}

void VideoStudyPlayer::setVideo(const QUrl &url, std::optional<double> startAt)
{
    // Released before load() replaces the gate, because the old video's final pause depends on its
    // own gate, position and duration.
    releasePlayer();
    load(url, startAt);
}

void VideoStudyPlayer::close()
{
    if (m_state == State::Closed)
        return;
    // The release comes before the state change, since its final pause is sent only while the
    // state is still Ready.
    releasePlayer();
    setState(State::Closed);
}

// Expects that no engine is held: the constructor starts without one and setVideo() releases the
// old one first. The gate is made for an unsupported address too, so it exists whenever m_player
// does.
void VideoStudyPlayer::load(const QUrl &url, std::optional<double> startAt)
{
    m_url = url;
    m_gate = std::make_unique<VideoResumeGate>(startAt);
    // Forgets the previous video's playback, so the first state change of the new engine cannot
    // count as a pause and its place is not shown for the new one.
    m_wasPlaying = false;
    m_lastPosition = 0;
    const VideoSourceKind kind = classifyVideoSource(url);
    if (kind == VideoSourceKind::Unsupported) {
        // The notice is set before the state, so a slot on stateChanged already reads the right
        // text from notice().
        showNotice(MediaTexts::unsupportedVideo());
        setState(State::Unsupported);
        return;
    }
    m_player = new QMediaPlayer(this);
    // The audio output is a child of the player and is deleted with it, so the release code only
    // has to clear m_audio.
    m_audio = new QAudioOutput(m_player);
    m_player->setAudioOutput(m_audio);
    m_videoView->clear();
    m_player->setVideoSink(m_videoView->videoSink());
    // The rate outlives the video: with 1.5 chosen earlier, the next engine also starts at 1.5.
    m_player->setPlaybackRate(m_rate);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &VideoStudyPlayer::handleMediaStatus);
    connect(m_player, &QMediaPlayer::seekableChanged, this, &VideoStudyPlayer::handleSeekable);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &VideoStudyPlayer::handlePlaybackState);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &VideoStudyPlayer::handleError);
    connect(m_player, &QMediaPlayer::positionChanged, this, &VideoStudyPlayer::handlePosition);
    connect(m_player, &QMediaPlayer::durationChanged, this, &VideoStudyPlayer::updateControls);
    m_videoView->show();
    m_loading->show();
    m_noticePage->hide();
    m_stack->setCurrentWidget(m_loading);
    // The state, the connections and the watchdog are all in place before setSource(), so a status
    // or error signalled during that call is handled like a later one.
    setState(State::Loading);
    m_loadWatchdog->start(kind == VideoSourceKind::LocalFile ? kLocalLoadLimitMs : kStreamLoadLimitMs);
    m_player->setSource(url);
    // setState() returns early when the state was already Loading, as in the constructor, so the
    // controls are refreshed here in any case.
    updateControls();
}

// Stops the timers even without an engine, then lets the engine go. The state is left alone;
// close() or load() sets the next one.
void VideoStudyPlayer::releasePlayer()
{
    m_progressTimer->stop();
    m_loadWatchdog->stop();
    if (!m_player)
        return;
    // The last word of a player going away: where the learner was, when that place is known.
    if (m_gate && m_gate->reportsOpen() && m_state == State::Ready)
        report(VideoPlaybackReport::Kind::Pause, currentSeconds());
    // The members are cleared and the signals disconnected before stop(), so the stop cannot come
    // back through handlePlaybackState() as a second pause.
    QMediaPlayer *player = m_player;
    m_player = nullptr;
    m_audio = nullptr;
    player->disconnect(this);
    player->stop();
    player->setVideoSink(nullptr);
    // Deferred, because the call may come from a slot reached through one of the player's own
    // signals. It stays a child of this widget, so it is deleted with the widget if that goes
    // first.
    player->deleteLater();
}

// Entering the current state again changes nothing and emits nothing. The controls are updated
// before the signal, so listeners see them in step with the new state.
void VideoStudyPlayer::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (state != State::Loading)
        m_loading->hide();
    updateControls();
    Q_EMIT stateChanged(state);
}

void VideoStudyPlayer::showNotice(const QString &message)
{
    m_notice = message;
    m_noticeLabel->setText(message);
    m_noticeLabel->setAccessibleName(message);
    m_loading->hide();
    m_videoView->hide();
    m_noticePage->show();
    m_stack->setCurrentWidget(m_noticePage);
}

// m_notice keeps its text after a later video loads, so the state decides whether it still
// applies.
QString VideoStudyPlayer::notice() const
{
    return m_state == State::Failed || m_state == State::Unsupported ? m_notice : QString();
}

bool VideoStudyPlayer::didSeekToStart() const
{
    return m_gate && m_gate->didSeekToStart();
}

// Needs both the gate and Ready: the gate may open a moment before updateReadiness() changes the
// state, and after the load limit the state may be Ready while the gate is still closed.
bool VideoStudyPlayer::reportsOpen() const
{
    return m_gate && m_gate->reportsOpen() && m_state == State::Ready;
}

// Acts on LoadedMedia and BufferedMedia alike, so the gate can be told about one video more than
// once.
void VideoStudyPlayer::handleMediaStatus()
{
    if (!m_player)
        return;
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status == QMediaPlayer::InvalidMedia) {
        handleError();
        return;
    }
    if (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia)
        return;
    if (m_state == State::Loading && !m_gate->didSeekToStart()) {
        // Preroll so the first picture shows and the media becomes seekable; playback itself
        // waits for the learner.
        m_player->pause();
    }
    // The media may be loaded before it is seekable or the other way round. Both this handler and
    // handleSeekable() ask the gate, and whichever completes the conditions gets the seek action.
    apply(static_cast<int>(m_gate->mediaLoaded(durationSeconds(), m_player->isSeekable())));
    updateReadiness();
}

void VideoStudyPlayer::handleSeekable(bool seekable)
{
    if (!m_player)
        return;
    apply(static_cast<int>(m_gate->seekableChanged(seekable, durationSeconds())));
    updateReadiness();
}

// Takes an int because the header only forward-declares VideoResumeGate and so cannot name its
// nested Action type. Any action other than SeekToStart does nothing.
void VideoStudyPlayer::apply(int action)
{
    if (static_cast<VideoResumeGate::Action>(action) != VideoResumeGate::Action::SeekToStart || !m_player)
        return;
    const std::optional<double> target = m_gate->seekTarget();
    // The engine counts whole milliseconds: a target of 12.3456 seconds becomes 12346.
    if (target)
        m_player->setPosition(static_cast<qint64>(std::llround(*target * 1000.0)));
}

void VideoStudyPlayer::handlePosition(qint64 milliseconds)
{
    const double seconds = static_cast<double>(milliseconds) / 1000.0;
    if (m_gate) {
        // The gate sees the position first, since reaching the resume target may open the reports
        // and make the player Ready in the same call.
        m_gate->positionObserved(seconds);
        updateReadiness();
    }
    // At the end of the media the engine's position is not taken as the last place;
    // currentSeconds() answers with the duration there.
    if (m_player && m_player->mediaStatus() != QMediaPlayer::EndOfMedia)
        m_lastPosition = seconds;
    updateControls();
}

// Leaves Loading once the gate is open, and stops the watchdog so that it cannot fire on a
// playable video. After a timeout the state is already Ready, and reportsOpen() picks up a late
// opening by itself.
void VideoStudyPlayer::updateReadiness()
{
    if (m_state == State::Loading && m_gate && m_gate->reportsOpen()) {
        m_loadWatchdog->stop();
        m_stack->setCurrentWidget(m_videoView);
        setState(State::Ready);
    }
}

void VideoStudyPlayer::handlePlaybackState()
{
    if (!m_player)
        return;
    // Compared with m_wasPlaying, this tells a real stop from other changes: playing to paused
    // reports a pause, stopped to paused during loading does not.
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    if (playing) {
        m_progressTimer->start();
    } else {
        m_progressTimer->stop();
        // Only a stop of real playback is a pause: the preroll on loading is not one.
        if (m_wasPlaying && reportsOpen())
            report(VideoPlaybackReport::Kind::Pause, currentSeconds());
    }
    m_wasPlaying = playing;
    updateControls();
}

// Reached from both errorOccurred and InvalidMedia. If one fault raises both, the second finds
// m_player cleared by fail() and does nothing. The engine's own error string is not used.
void VideoStudyPlayer::handleError()
{
    if (m_player)
        fail(videoErrorText(m_player->error(), classifyVideoSource(m_url)));
}

// Fails a load that has produced no usable media within the limit.
void VideoStudyPlayer::loadTimedOut()
{
    if (!m_player || m_state != State::Loading)
        return;
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
        // Loaded, but the resume seek never landed: the video can be watched, while the reports
        // stay closed (the saved moment is kept) until the position reaches the target or the
        // learner moves it.
        m_stack->setCurrentWidget(m_videoView);
        setState(State::Ready);
        return;
    }
    fail(classifyVideoSource(m_url) == VideoSourceKind::HttpsStream ? MediaTexts::videoNetworkFailure()
                                                                    : MediaTexts::videoUndecodable());
}

// Ends the current video with a message. Unlike releasePlayer(), it reports a pause only if the
// video was playing.
void VideoStudyPlayer::fail(const QString &message)
{
    if (!m_player || m_state == State::Failed)
        return;
    QMediaPlayer *player = m_player;
    m_progressTimer->stop();
    m_loadWatchdog->stop();
    // A player that never played says nothing; one that failed mid-way keeps its last place.
    if (m_wasPlaying && reportsOpen())
        report(VideoPlaybackReport::Kind::Pause, m_lastPosition);
    m_player = nullptr;
    m_audio = nullptr;
    player->disconnect(this);
    player->stop();
    player->deleteLater();
    showNotice(message);
    setState(State::Failed);
}

// The place to show and report: the last observed one without an engine, the full duration at the
// end of the media, otherwise the engine's position. A 120 second video at its end gives 120,
// whatever position() says then.
double VideoStudyPlayer::currentSeconds() const
{
    if (!m_player)
        return m_lastPosition;
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia) {
        if (const std::optional<double> duration = durationSeconds())
            return *duration;
    }
    return positionSeconds();
}

// The timer runs whenever the video plays, but its ticks stay silent while the resume is
// unsettled, as after a load that timed out before the seek landed.
void VideoStudyPlayer::reportProgress()
{
    if (reportsOpen() && isPlaying())
        report(VideoPlaybackReport::Kind::Progress, currentSeconds());
}

// When make() returns no value, neither signal is emitted. Otherwise the specific signal goes out
// before the general one.
void VideoStudyPlayer::report(VideoPlaybackReport::Kind kind, double seconds)
{
    const std::optional<VideoPlaybackReport> value = VideoPlaybackReport::make(kind, seconds, durationSeconds());
    if (!value)
        return;
    if (kind == VideoPlaybackReport::Kind::Pause)
        Q_EMIT pauseReported(value->seconds, value->duration);
    else
        Q_EMIT positionReported(value->seconds, value->duration);
    Q_EMIT reported(*value);
}

void VideoStudyPlayer::play()
{
    if (m_player && m_state == State::Ready)
        m_player->play();
}

void VideoStudyPlayer::pause()
{
    if (m_player && m_state == State::Ready)
        m_player->pause();
}

bool VideoStudyPlayer::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

// Ignores NaN, infinity, zero and negative rates. A valid rate is stored even without an engine,
// and load() applies it to the next one.
void VideoStudyPlayer::setPlaybackRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0)
        return;
    m_rate = rate;
    if (m_player)
        m_player->setPlaybackRate(rate);
    m_controls->setRate(rate);
}

double VideoStudyPlayer::playbackRate() const
{
    return m_rate;
}

// Clamps to the video when the duration is known: for 120 seconds, a step left from 3 gives 0 and
// a step right from 118 gives 120. With no known duration only the lower bound holds.
void VideoStudyPlayer::seekTo(double seconds)
{
    if (!m_player || m_state != State::Ready || !std::isfinite(seconds))
        return;
    seconds = std::max(0.0, seconds);
    if (const std::optional<double> duration = durationSeconds())
        seconds = std::min(seconds, *duration);
    // The gate hears of the learner's move before the engine does, so position changes caused by
    // this seek already count as the learner's.
    m_gate->learnerMovedPosition();
    m_player->setPosition(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

double VideoStudyPlayer::positionSeconds() const
{
    return m_player ? static_cast<double>(m_player->position()) / 1000.0 : m_lastPosition;
}

std::optional<double> VideoStudyPlayer::durationSeconds() const
{
    return m_player ? knownDurationFromMilliseconds(m_player->duration()) : std::nullopt;
}

void VideoStudyPlayer::updateControls()
{
    m_controls->setTime(currentSeconds(), durationSeconds());
    m_controls->setPlaying(isPlaying());
    m_controls->setActive(m_state == State::Ready);
}

// Handled keys return without reaching the base class; others go to QWidget, which ignores them so
// that a parent can use them.
void VideoStudyPlayer::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_K:
        isPlaying() ? pause() : play();
        return;
    case Qt::Key_Left:
        seekTo(positionSeconds() - kKeyStepSeconds);
        return;
    case Qt::Key_Right:
        seekTo(positionSeconds() + kKeyStepSeconds);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace study
