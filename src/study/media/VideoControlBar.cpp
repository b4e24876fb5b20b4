/*
 * Shows the playback state and turns clicks, keys and slider moves into request signals. A click
 * on the play button only emits a signal; the icon changes when setPlaying() is called. Times are
 * seconds at the interface and tenths of a second inside the slider. setTime() stores the duration
 * that setActive() uses to decide whether the slider is usable, so setTime() should come first.
 */
#include "VideoControlBar.h"

#include "MediaTexts.h"
#include "PlaybackSpeed.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ToolButton.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace study {

namespace {

constexpr int kControlIconSize = 22;
// Slider steps are tenths of a second: whole seconds would make short clips jumpy.
constexpr double kSliderUnitsPerSecond = 10.0;

// The play and pause glyphs, drawn in the bar's light ink so they need no icon files.
QIcon transportIcon(bool playing)
{
    // Twice the pixels at a ratio of 2 keeps the glyph sharp on dense screens, while the drawing
    // below still uses coordinates from 0 to 22.
    QPixmap pixmap(kControlIconSize * 2, kControlIconSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal s = kControlIconSize;
    if (playing) {
        // The two bars mirror each other about the centre at 11: they span 4.84 to 9.24 and 12.76
        // to 17.16.
        painter.drawRoundedRect(QRectF(s * 0.22, s * 0.18, s * 0.2, s * 0.64), 1.5, 1.5);
        painter.drawRoundedRect(QRectF(s * 0.58, s * 0.18, s * 0.2, s * 0.64), 1.5, 1.5);
    } else {
        QPainterPath triangle;
        triangle.moveTo(s * 0.28, s * 0.16);
        triangle.lineTo(s * 0.84, s * 0.5);
        triangle.lineTo(s * 0.28, s * 0.84);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }
    return QIcon(pixmap);
}

QString controlBarStyleSheet()
{
    const QString accent = ui::VarnelTheme::color(ui::NamedColor::VAccent, ui::ColorScheme::Dark).name();
    // Qt style sheets write the namespace separator as two hyphens, so the first selector must
    // follow the class's full name. One arg() call fills both accent places.
    return QStringLiteral(
        "study--VideoControlBar { background: rgba(0, 0, 0, 0.72); }"
        "QToolButton { color: white; background: transparent; border: none; border-radius: 8px; padding: 4px 8px; }"
        "QToolButton:hover, QToolButton:focus { background: rgba(255, 255, 255, 0.16); }"
        "QToolButton:pressed { background: rgba(255, 255, 255, 0.28); }"
        "QToolButton:disabled { color: rgba(255, 255, 255, 0.45); }"
        "QToolButton::menu-indicator { image: none; width: 0; }"
        "QLabel { color: white; }"
        "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: rgba(255, 255, 255, 0.3); }"
        "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %1; }"
        "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0; border-radius: 7px;"
        " background: white; }"
        "QSlider::handle:horizontal:focus { border: 2px solid %1; }"
        "QMenu { background: #1f2329; color: white; border: 1px solid rgba(255, 255, 255, 0.2); padding: 4px; }"
        "QMenu::item { padding: 6px 20px 6px 24px; border-radius: 6px; }"
        "QMenu::item:selected { background: rgba(255, 255, 255, 0.16); }")
        .arg(accent);
}

} // namespace

// m_speedMenu takes m_speed as its parent, so m_speed must stay declared before it.
VideoControlBar::VideoControlBar(QWidget *parent)
    : QWidget(parent), m_play(new ui::ToolButton(this)), m_position(new QSlider(Qt::Horizontal, this)),
      m_time(new QLabel(this)), m_speed(new ui::ToolButton(this)), m_speedMenu(new QMenu(m_speed))
{
    // Without this attribute a QWidget subclass does not paint the background given by its style
    // sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(controlBarStyleSheet());

    m_play->setObjectName(QStringLiteral("component-video-play"));
    m_play->setIconSize(QSize(kControlIconSize, kControlIconSize));
    m_play->setFocusPolicy(Qt::StrongFocus);
    connect(m_play, &QToolButton::clicked, this, &VideoControlBar::playPauseRequested);

    m_position->setObjectName(QStringLiteral("component-video-position"));
    m_position->setAccessibleName(MediaTexts::playbackPosition());
    m_position->setRange(0, 0);
    // In slider units: 5 seconds are 50 steps, and the 30 second page step is 300.
    m_position->setSingleStep(static_cast<int>(5 * kSliderUnitsPerSecond));
    m_position->setPageStep(static_cast<int>(30 * kSliderUnitsPerSecond));
    m_position->setFocusPolicy(Qt::StrongFocus);
    // A drag is covered by this signal alone. Its moves arrive as SliderMove actions, which the
    // handler below leaves out, so one drag asks for one seek, at its end.
    connect(m_position, &QSlider::sliderReleased, this, &VideoControlBar::sliderReleased);
    connect(m_position, &QSlider::actionTriggered, this, [this](int action) {
        // Keys and clicks on the track move the slider without a press: ask for the seek once
        // the slider took its new value.
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            QMetaObject::invokeMethod(this, &VideoControlBar::sliderReleased, Qt::QueuedConnection);
    });

    m_time->setObjectName(QStringLiteral("component-video-time"));
    m_time->setTextFormat(Qt::PlainText);
    QFont timeFont = ui::VarnelTheme::font(13, QFont::DemiBold, ui::FontDesign::Rounded);
    m_time->setFont(timeFont);

    m_speed->setObjectName(QStringLiteral("component-video-speed"));
    m_speed->setAccessibleName(MediaTexts::playbackSpeed());
    m_speed->setFont(ui::VarnelTheme::font(14, QFont::DemiBold, ui::FontDesign::Rounded));
    m_speed->setPopupMode(QToolButton::InstantPopup);
    m_speed->setMenu(m_speedMenu);
    m_speed->setFocusPolicy(Qt::StrongFocus);
    // An action group is exclusive by default, so choosing a speed unticks the previous one.
    auto *group = new QActionGroup(m_speedMenu);
    for (const PlaybackSpeed &speed : playbackSpeeds()) {
        QAction *action = m_speedMenu->addAction(speed.label);
        action->setCheckable(true);
        action->setData(speed.rate);
        group->addAction(action);
        // triggered comes from a choice in the menu and not from setChecked(), so setRate() does
        // not send a request back.
        connect(action, &QAction::triggered, this, [this, rate = speed.rate] { Q_EMIT rateRequested(rate); });
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(10);
    layout->addWidget(m_play);
    layout->addWidget(m_position, 1);
    layout->addWidget(m_time);
    layout->addWidget(m_speed);

    // Using the setters gives icon, texts and tick one consistent start: paused, at 0 with no
    // known duration, at rate 1.
    setPlaying(false);
    setTime(0, std::nullopt);
    setRate(1.0);
}

void VideoControlBar::setPlaying(bool playing)
{
    m_playing = playing;
    m_play->setIcon(transportIcon(playing));
    m_play->setAccessibleName(playing ? MediaTexts::pause() : MediaTexts::play());
    m_play->setToolTip(m_play->accessibleName());
}

// With a duration of 130 seconds and a position of 42.04, the slider gets maximum 1300 and value
// 420. An unknown duration makes the range 0 to 0, which holds the handle at the start while the
// text still shows the position.
void VideoControlBar::setTime(double seconds, std::optional<double> duration)
{
    m_duration = duration;
    const int maximum = duration ? static_cast<int>(std::lround(*duration * kSliderUnitsPerSecond)) : 0;
    // The maximum goes first, because setValue() clamps to the current range.
    if (m_position->maximum() != maximum)
        m_position->setMaximum(maximum);
    // While the learner holds the handle, playback must not pull it away. A position that is not
    // finite is kept from lround(), whose result would be unspecified.
    if (!m_position->isSliderDown() && std::isfinite(seconds))
        m_position->setValue(static_cast<int>(std::lround(seconds * kSliderUnitsPerSecond)));
    const QString total = duration ? MediaTexts::clockText(*duration) : QStringLiteral("–:––");
    m_time->setText(MediaTexts::clockText(seconds) + QStringLiteral(" / ") + total);
}

void VideoControlBar::setRate(double rate)
{
    m_speed->setText(playbackSpeedLabel(rate));
    // Rates are doubles, so they are compared with a relative tolerance. A rate that is not in the
    // menu leaves no entry ticked.
    for (QAction *action : m_speedMenu->actions())
        action->setChecked(qFuzzyCompare(action->data().toDouble(), rate));
}

// Uses the duration last given to setTime(). A duration that arrives later does not enable the
// slider by itself; setActive() has to be called again.
void VideoControlBar::setActive(bool active)
{
    m_play->setEnabled(active);
    m_position->setEnabled(active && m_duration.has_value());
    m_speed->setEnabled(active);
}

// Serves both the end of a drag and the queued key and track steps. The division is in floating
// point, so value 425 asks for 42.5 seconds.
void VideoControlBar::sliderReleased()
{
    Q_EMIT seekRequested(m_position->value() / kSliderUnitsPerSecond);
}

} // namespace study
