/*
 * Shows a course image or, without one, a gradient with a symbol, and ties the image download to
 * the widget's show and hide events. Showing starts one coroutine, and hiding or destroying
 * cancels it. The members m_image, m_fetching and m_failed tell the next show whether to start
 * another. The coroutine stores its result and asks for a repaint, which then picks the image or
 * the fallback.
 */
#include "CourseCover.h"

#include "core/DetachedTasks.h"
#include "ui/CoverImageLoader.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QPainter>

namespace screens {

CourseCover::CourseCover(std::optional<QUrl> imageURL, ui::CoverImageLoader &loader, QWidget *parent)
    : QWidget(parent), m_imageURL(std::move(imageURL)), m_loader(&loader)
{
    setFixedHeight(coverHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CourseCover::~CourseCover()
{
    m_cancel.cancel();
}

void CourseCover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A failure is final for this widget, while a cover hidden halfway tries again, because hiding
    // clears m_fetching and leaves m_failed alone.
    if (!m_imageURL || !m_image.isNull() || m_fetching || m_failed)
        return;
    if (!ui::CoverImageLoader::isFetchable(*m_imageURL) || !m_loader) {
        m_failed = true;
        return;
    }
    m_fetching = true;
    m_cancel = core::DetachedTasks::instance().quitToken().child();
    core::startDetached(fetch(QPointer<CourseCover>(this), m_loader, *m_imageURL, m_cancel));
}

void CourseCover::hideEvent(QHideEvent *event)
{
    m_cancel.cancel();
    m_fetching = false;
    QWidget::hideEvent(event);
}

QCoro::Task<> CourseCover::fetch(
    QPointer<CourseCover> self, QPointer<ui::CoverImageLoader> loader, QUrl url, core::CancelToken cancel)
{
    QSize box;
    if (self) {
        const qreal ratio = self->devicePixelRatioF();
        // Widths below 320 count as 320, so a cover 200 wide at ratio 1.5 asks for 480 by 225
        // device pixels.
        box = QSize(qCeil(std::max(self->width(), 320) * ratio), qCeil(coverHeight * ratio));
    }
    // Decoded to cover the box in device pixels (it is shown cropped to it).
    if (!loader)
        co_return;
    const QImage image = co_await loader->loadRemote(url, box, Qt::KeepAspectRatioByExpanding, cancel);
    // A cover can be hidden and shown again before the old fetch ends. The old one holds its own
    // cancelled token and has to leave here, or it would clear the m_fetching flag of the new one.
    if (!self || cancel.isCancelled())
        co_return;
    self->m_fetching = false;
    self->m_image = image;
    self->m_failed = image.isNull();
    self->update();
    if (!image.isNull())
        Q_EMIT self->imageLoaded();
}

void CourseCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    painter.setClipPath(ui::RoundedSurface::outline(box, 12));
    if (!m_image.isNull()) {
        // Aspect fill: the image covers the box and is cut at the sides that overflow.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // A square image in a 300 by 150 box scales to 300 by 300 and starts at y = 75 - 150 =
        // -75, so 75 are cut off at the top and at the bottom.
        const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
            scaled.width(), scaled.height());
        painter.drawImage(target, m_image);
        return;
    }
    painter.fillRect(box, ui::VarnelTheme::brandGradient());
    const int glyph = 36;
    const QImage symbol = ui::symbolImage(QStringLiteral("books.vertical.fill"), glyph,
        ui::VarnelTheme::color(ui::NamedColor::VOnBrand), devicePixelRatioF());
    painter.drawImage(QPointF(box.center().x() - glyph / 2.0, box.center().y() - glyph / 2.0), symbol);
}

} // namespace screens
