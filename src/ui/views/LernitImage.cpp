/*
 * Shows one of four contents, and content() derives which from the local image, the image address
 * and the fetch phase. Showing the widget starts the file read; results and state changes then run
 * through contentMayHaveChanged(), which starts a remote fetch if needed, drives the spinner and
 * fades to the new content. Both kinds of load finish later, so each carries a generation number,
 * and a result whose number is out of date is dropped. Hiding the widget cancels the work, and the
 * next show takes it up again.
 */
#include "LernitImage.h"

#include "ActivityIndicator.h"
#include "RoundedSurface.h"
#include "ui/MotionPreference.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "core/DetachedTasks.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace ui {

LernitImage::LernitImage(const catalogue::Lernit &lernit, std::optional<QUrl> localURL, qreal height,
    qreal cornerRadius, qreal fallbackGlyphSize, QWidget *parent, CoverImageLoader *loader)
    : QWidget(parent), m_lernit(lernit), m_localURL(std::move(localURL)), m_height(height),
      m_cornerRadius(cornerRadius), m_glyphSize(fallbackGlyphSize),
      m_loader(loader), m_fade(new QVariantAnimation(this)),
      m_spinner(new QVariantAnimation(this))
{
    setFixedHeight(qRound(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(200);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(1.0);
    m_spinner->setDuration(900);
    // Loops until stopped, and every tick repaints, which is why cancelWork() and
    // contentMayHaveChanged() stop it when it is not needed.
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Gives the first comparison in contentMayHaveChanged() a true starting point, so an unchanged
    // content neither fades nor signals.
    m_shown = content();
}

LernitImage::~LernitImage()
{
    m_remoteCancel.cancel();
}

LernitImage::Content LernitImage::content() const
{
    if (!m_localImage.isNull())
        return Content::LocalImage;
    // A local file that was given but could not be read rules out the remote cover, and the
    // placeholder is shown. While the read is still pending the flag is false, so an image address
    // yields RemoteLoading.
    const bool remoteAllowed = m_lernit.imageURL().has_value() && !(m_localLoadFailed && m_localURL.has_value());
    if (remoteAllowed) {
        switch (m_remotePhase) {
        case RemotePhase::Idle:
        case RemotePhase::Loading:
            return Content::RemoteLoading;
        case RemotePhase::Loaded:
            return Content::RemoteImage;
        case RemotePhase::Failed:
            break;
        }
    }
    return Content::Placeholder;
}

bool LernitImage::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void LernitImage::setLocalURL(std::optional<QUrl> localURL)
{
    if (localURL == m_localURL)
        return;
    m_localURL = std::move(localURL);
    // The previous image stays on screen until the new read completes.
    if (isVisible())
        startLocalRead();
}

void LernitImage::setLernit(const catalogue::Lernit &lernit, std::optional<QUrl> localURL)
{
    // Comes before the new values are stored, so a late result for the old Lernit no longer
    // matches its generation and cannot land on the new one.
    cancelWork();
    m_lernit = lernit;
    m_localURL = std::move(localURL);
    m_localImage = QImage();
    m_remoteImage = QImage();
    m_localLoadFailed = false;
    m_remotePhase = RemotePhase::Idle;
    m_fade->stop();
    m_shown = content();
    // With both set alike, no later repaint can fade from the previous Lernit's content. This
    // reset itself does not emit contentChanged().
    m_previous = m_shown;
    if (isVisible())
        startLocalRead();
    update();
}

void LernitImage::setOverlay(QWidget *overlay, int inset)
{
    m_overlay = overlay;
    m_overlayInset = inset;
    if (m_overlay) {
        m_overlay->setParent(this);
        m_overlay->show();
        placeOverlay();
    }
}

QSize LernitImage::sizeHint() const
{
    // Inverts the cover's height-to-width ratio: 57.76 / 0.76 gives back a width of 76.
    return {qRound(m_height / 0.76), qRound(m_height)};
}

void LernitImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startLocalRead();
    contentMayHaveChanged();
}

void LernitImage::hideEvent(QHideEvent *event)
{
    // Covers scrolled out of view stop using the network; images already loaded are kept.
    cancelWork();
    QWidget::hideEvent(event);
}

void LernitImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

void LernitImage::placeOverlay()
{
    if (!m_overlay)
        return;
    const QSize size = m_overlay->sizeHint();
    // Puts the overlay in the bottom right corner: in a box 100 wide, an inset of 4 and an overlay
    // 24 wide give x = 72.
    m_overlay->setGeometry(width() - m_overlayInset - size.width(), height() - m_overlayInset - size.height(),
        size.width(), size.height());
    m_overlay->raise();
}

void LernitImage::startLocalRead()
{
    // Raised even when no read follows, so that an earlier read still under way cannot bring back
    // its image.
    ++m_localGeneration;
    m_localLoadFailed = false;
    m_localReading = false;
    if (!m_localURL) {
        m_localImage = QImage();
        contentMayHaveChanged();
        return;
    }
    // Only a file on this machine is read; any other address counts as an unreadable file.
    const QString path = m_localURL->isLocalFile() ? m_localURL->toLocalFile() : QString();
    if (path.isEmpty()) {
        // Reports the failure through localRead() with the current generation, so it takes the
        // same path as a file that fails to decode.
        localRead(m_localGeneration, QImage());
        return;
    }
    m_localReading = true;
    // The number is captured by value: it stays that of this read even after m_localGeneration
    // moves on.
    core::startDetached(this, CoverImageLoader::loadFile(path),
        [generation = m_localGeneration](
            LernitImage *self, const QImage &image) { self->localRead(generation, image); });
    contentMayHaveChanged();
}

void LernitImage::localRead(quint64 generation, const QImage &image)
{
    if (m_localGeneration != generation)
        return;
    m_localReading = false;
    m_localImage = image;
    // A null image is the only sign of failure, and it also replaces the image shown until now.
    m_localLoadFailed = image.isNull();
    contentMayHaveChanged();
}

void LernitImage::remoteFetched(quint64 generation, const QImage &image)
{
    // The token is checked as well as the number, because quitting cancels it through its parent
    // without raising the generation.
    if (m_remoteGeneration != generation || m_remoteCancel.isCancelled())
        return;
    m_remoteImage = image;
    m_remotePhase = image.isNull() ? RemotePhase::Failed : RemotePhase::Loaded;
    contentMayHaveChanged();
}

void LernitImage::cancelWork()
{
    // Cancelling cannot recall a result that is already on its way, so the numbers are raised too.
    ++m_localGeneration;
    m_localReading = false;
    ++m_remoteGeneration;
    m_remoteCancel.cancel();
    // Back to Idle, so the next show asks again. Loaded and Failed stay as they are: a failed
    // cover is not tried again until setLernit() resets the phase.
    if (m_remotePhase == RemotePhase::Loading)
        m_remotePhase = RemotePhase::Idle;
    m_spinner->stop();
}

void LernitImage::contentMayHaveChanged()
{
    // The remote cover is asked for only when it is what would be shown.
    if (content() == Content::RemoteLoading && m_remotePhase == RemotePhase::Idle && isVisible()) {
        const QUrl url = *m_lernit.imageURL();
        if (!CoverImageLoader::isFetchable(url) || !m_loader) {
            // With nothing to fetch from, the phase fails at once, and the content() call below
            // already yields the placeholder.
            m_remotePhase = RemotePhase::Failed;
        } else {
            m_remotePhase = RemotePhase::Loading;
            // A child of the quit token ends either with the application or alone through
            // cancelWork().
            m_remoteCancel = core::DetachedTasks::instance().quitToken().child();
            // Decoded at the size of the box in device pixels: a grid of covers stays small.
            const qreal ratio = devicePixelRatioF();
            // A box not yet laid out falls back to the width from sizeHint(). At 76 by 57.76 and a
            // ratio of 2 the cover is asked for at 152 by 116, rounded up.
            const qreal width = this->width() > 0 ? this->width() : m_height / 0.76;
            const QSize box(qCeil(width * ratio), qCeil(m_height * ratio));
            core::startDetached(this, m_loader->loadRemote(url, box, Qt::KeepAspectRatio, m_remoteCancel),
                [generation = ++m_remoteGeneration](
                    LernitImage *self, const QImage &image) { self->remoteFetched(generation, image); });
        }
    }
    // Asked again because the phase may have changed just above.
    const Content now = content();
    if (now == Content::RemoteLoading && isVisible())
        m_spinner->start();
    else
        m_spinner->stop();
    // The kind can be the same while the image is new, as when one local file replaces another;
    // that needs a repaint but no fade or signal.
    if (now == m_shown) {
        update();
        return;
    }
    m_previous = m_shown;
    m_shown = now;
    m_fade->stop();
    // Without the fade isFading() is false, and the new content is painted at full opacity
    // straight away.
    if (!reduceMotion() && isVisible())
        m_fade->start();
    update();
    Q_EMIT contentChanged(now);
}

void LernitImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect());
    const QPainterPath shape = RoundedSurface::outline(box, m_cornerRadius);
    painter.setClipPath(shape);
    painter.fillRect(box, VarnelTheme::color(NamedColor::VSurfaceMuted));

    // The old content is painted in full and the new one over it with rising opacity. m_previous
    // is a kind and not a stored picture, so an image released meanwhile simply draws nothing.
    if (isFading()) {
        paintContent(painter, m_previous, box);
        painter.setOpacity(m_fade->currentValue().toReal());
    }
    paintContent(painter, m_shown, box);
    painter.setOpacity(1);

    painter.setClipping(false);
    painter.setPen(QPen(VarnelTheme::color(NamedColor::VDivider), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(
        RoundedSurface::outline(box.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, m_cornerRadius - 0.5)));
}

void LernitImage::paintContent(QPainter &painter, Content content, const QRectF &box)
{
    const auto drawFitted = [&](const QImage &image) {
        if (image.isNull())
            return;
        QSizeF size = image.size();
        // Fits the whole image without cropping: 200 by 100 in a box of 76 by 58 becomes 76 by 38,
        // with 10 points of background above and below.
        size.scale(box.size(), Qt::KeepAspectRatio);
        const QRectF target(
            box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height());
        painter.drawImage(target, image);
    };
    switch (content) {
    case Content::LocalImage:
        drawFitted(m_localImage);
        return;
    case Content::RemoteImage:
        drawFitted(m_remoteImage);
        return;
    case Content::RemoteLoading: {
        // Painted again although the box has this colour already: during a fade it gradually
        // covers the old content beneath the spinner.
        painter.fillRect(box, VarnelTheme::color(NamedColor::VSurfaceMuted));
        const qreal side = std::min<qreal>(20, box.height() / 2);
        ActivityIndicator::paint(painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
            VarnelTheme::color(NamedColor::VAccent), m_spinner->currentValue().toReal());
        return;
    }
    case Content::Placeholder:
        paintPlaceholder(painter, box);
        return;
    }
}

void LernitImage::paintPlaceholder(QPainter &painter, const QRectF &box)
{
    painter.fillRect(box, VarnelTheme::brandGradient());

    // A large ring drifting off the top-trailing side; the box clips what leaves it.
    const qreal diameter = 0.9 * m_height;
    const qreal lineWidth = 18;
    const QPointF centre = box.center() + QPointF(0.45 * m_height, -0.3 * m_height);
    QColor ring = VarnelTheme::color(NamedColor::VOnBrand);
    ring.setAlphaF(0.12);
    painter.setPen(QPen(ring, lineWidth));
    painter.setBrush(Qt::NoBrush);
    // The stroke lies half outside its path, so the radius leaves out half its width: at height
    // 164 the diameter is 147.6, the path radius 64.8, and 9 more reach the outer 73.8.
    const qreal inner = (diameter - lineWidth) / 2;
    painter.drawEllipse(centre, inner, inner);

    const int glyph = qRound(m_glyphSize);
    const QImage image = symbolImage(
        QStringLiteral("chart.xyaxis.line"), glyph, VarnelTheme::color(NamedColor::VOnBrand), devicePixelRatioF());
    if (!image.isNull()) {
        // Multiplied with the opacity already set and then restored, so the glyph takes part in a
        // running fade instead of standing out from it.
        const qreal opacity = painter.opacity();
        painter.setOpacity(opacity * 0.85);
        painter.drawImage(QPointF(box.center().x() - glyph / 2.0, box.center().y() - glyph / 2.0), image);
        painter.setOpacity(opacity);
    }
}

} // namespace ui
