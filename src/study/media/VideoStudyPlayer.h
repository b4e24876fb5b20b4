#pragma once

// VideoStudyPlayer: plays one video component in the study viewer (Qt Multimedia on GStreamer,
// frames drawn by VideoFrameView, with the app's own controls: play and pause, position, time,
// speed).
// It resumes once at the start time (VideoResumeGate: over 3 seconds and before the duration
// minus 1 second, after the media became seekable) and reports the playback place:
//   - positionReported about once a second while playing,
//   - pauseReported each time playback stops (the learner pauses, the end is reached) and once
//     more when the player is closed (close() or destruction),
// each with the seconds reached and the duration when known. Nothing is reported before the media
// is loaded and the resume seek has landed or was not needed, and never a non-finite time; a
// player closed before that reports nothing. Playback never starts by itself.
//
// Input: a downloaded file or an https stream (VideoSourceKind); anything else shows the
// unsupported notice and plays nothing. A file or stream that cannot be played shows a clear
// message of our own (never the engine's text, which may carry a pre-signed address).
//
// Object names: "component-video-surface", "component-video-play", "component-video-position",
// "component-video-time", "component-video-speed", "component-video-notice",
// "component-video-loading". Keys: Space plays or pauses, Left and Right step 5 seconds.
//
// Thread: GUI thread. Ownership: a normal child widget; it owns its media player and outputs.
// Every signal is emitted on the GUI thread, directly from the player's own handlers.

#include "study/media/VideoPlaybackReport.h"
#include "study/media/VideoSource.h"

#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QStackedLayout;
class QTimer;

namespace study {

class VideoControlBar;
class VideoFrameView;
class VideoResumeGate;

class VideoStudyPlayer : public QWidget
{
    Q_OBJECT
public:
    enum class State {
        Loading, // waiting for the media (and the resume seek)
        Ready, // playable
        Failed, // the media could not be played; notice shown
        Unsupported, // the input is neither a downloaded file nor an https stream
        Closed, // close() ran: no more reports, nothing plays
    };
    Q_ENUM(State)

    explicit VideoStudyPlayer(const QUrl &url, std::optional<double> startAt, QWidget *parent = nullptr);
    ~VideoStudyPlayer() override;

    // Shows another video in place, as if made anew: the current one is closed (its final pause
    // reported), then the new one loads and resumes by its own start time.
    void setVideo(const QUrl &url, std::optional<double> startAt);

    // Ends playback: reports the final pause (only when reports are open) and releases the media.
    // Later calls do nothing. The destructor calls it.
    void close();

    QUrl url() const { return m_url; }
    State state() const { return m_state; }
    // The shown message when Failed or Unsupported.
    QString notice() const;
    // The resume decision was made for the current video (whatever it was).
    bool didSeekToStart() const;
    // Reports are passed on (the media loaded and the resume settled).
    bool reportsOpen() const;

    void play();
    void pause();
    bool isPlaying() const;
    // Sets the rate (one of playbackRates()).
    void setPlaybackRate(double rate);
    double playbackRate() const;
    // Moves the position as the learner would (opens the reports if still waiting on the resume).
    void seekTo(double seconds);
    // The engine's current position and duration in seconds.
    double positionSeconds() const;
    std::optional<double> durationSeconds() const;

    // For tests and the benchmark: the engine object (its signals tell loading and frames).
    QMediaPlayer *mediaPlayer() const { return m_player; }
    VideoFrameView *videoView() const { return m_videoView; }

Q_SIGNALS:
    void positionReported(double seconds, std::optional<double> duration);
    void pauseReported(double seconds, std::optional<double> duration);
    // Every report as one value, in the order the two signals above are emitted.
    void reported(const study::VideoPlaybackReport &report);
    void stateChanged(study::VideoStudyPlayer::State state);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void load(const QUrl &url, std::optional<double> startAt);
    void releasePlayer();
    void setState(State state);
    void showNotice(const QString &message);
    void handleMediaStatus();
    void handleSeekable(bool seekable);
    void handlePlaybackState();
    void handleError();
    void loadTimedOut();
    void fail(const QString &message);
    void handlePosition(qint64 milliseconds);
    void updateReadiness();
    double currentSeconds() const;
    void reportProgress();
    void report(VideoPlaybackReport::Kind kind, double seconds);
    void apply(int action);
    void updateControls();

    QUrl m_url;
    State m_state = State::Loading;
    QString m_notice;
    std::unique_ptr<VideoResumeGate> m_gate;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    VideoFrameView *m_videoView = nullptr;
    VideoControlBar *m_controls = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_noticePage = nullptr;
    QLabel *m_noticeLabel = nullptr;
    QWidget *m_loading = nullptr;
    QTimer *m_progressTimer = nullptr;
    QTimer *m_loadWatchdog = nullptr;
    bool m_wasPlaying = false;
    double m_lastPosition = 0;
    double m_rate = 1.0;
};

} // namespace study

Q_DECLARE_METATYPE(study::VideoPlaybackReport)
