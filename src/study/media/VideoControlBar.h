#pragma once

// VideoControlBar: the transport controls under the video: play/pause, the position slider, the
// time ("0:42 / 2:10") and the speed menu ("1×"), light on the player's dark ground in both colour
// schemes. It only shows and asks: the player owns the media and answers the requests.
//
// Object names: "component-video-play", "component-video-position", "component-video-time",
// "component-video-speed". Signals: playPauseRequested, seekRequested (seconds, when the learner
// lets go of the slider or steps it by keys), rateRequested.
// Thread: GUI thread. Ownership: a child of the player.

#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace study {

class VideoControlBar : public QWidget
{
    Q_OBJECT
public:
    explicit VideoControlBar(QWidget *parent = nullptr);

    void setPlaying(bool playing);
    void setTime(double seconds, std::optional<double> duration);
    void setRate(double rate);
    // Disables everything while nothing can play.
    void setActive(bool active);

    QMenu *speedMenu() const { return m_speedMenu; }

Q_SIGNALS:
    void playPauseRequested();
    void seekRequested(double seconds);
    void rateRequested(double rate);

private:
    void sliderReleased();

    QToolButton *m_play;
    QSlider *m_position;
    QLabel *m_time;
    QToolButton *m_speed;
    QMenu *m_speedMenu;
    bool m_playing = false;
    std::optional<double> m_duration;
};

} // namespace study
