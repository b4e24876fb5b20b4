/*
 * Builds the logo either as one plain image or as a row of clickable marks that open their
 * websites. Each mark is a MarkLink button holding a MarkImage, which does the painting. In the
 * dark scheme a light plate is painted behind them, and the layout margins grow to make room for
 * it. applyScheme sets those margins at construction and again on each palette change.
 */
#include "VarnelLogo.h"

#include "RoundedSurface.h"
#include "ui/AppLinks.h"
#include "ui/AppResources.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/RenderedAssetImage.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ReturnClickButton.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace ui {

namespace {

// Draws an asset into a fixed box: its rendered image when there is one, else the asset itself
// scaled to fit.
class MarkImage : public QWidget
{
public:
    MarkImage(const QString &asset, QSizeF box, QWidget *parent) : QWidget(parent), m_asset(asset), m_box(box)
    {
        setFixedSize(box.toSize());
        // Lets clicks reach the MarkLink that contains the image.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (const std::optional<QImage> image = renderedAssetImage(m_asset, m_box.width(), m_box.height())) {
            // Converts pixels to logical units, so a high-density image is centred at its intended
            // size.
            const QSizeF size = QSizeF(image->size()) / image->devicePixelRatio();
            painter.drawImage(
                QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), *image);
            return;
        }
        // The resources must be registered before the ":/images/" path below can be read.
        ensureAppResources();
        QSvgRenderer renderer(QStringLiteral(":/images/") + m_asset + QStringLiteral(".svg"));
        // An asset that cannot be loaded leaves the box empty but still takes up its space.
        if (!renderer.isValid())
            return;
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(rect()));
    }

private:
    QString m_asset;
    QSizeF m_box;
};

class MarkLink : public ReturnClickButton
{
public:
    MarkLink(const VarnelLogo::Mark &mark, QWidget *parent) : ReturnClickButton(parent)
    {
        setObjectName(QStringLiteral("ecosystem-link-") + mark.asset);
        // MarkLink has no Q_OBJECT of its own, so the text is translated in VarnelLogo's context.
        setAccessibleName(VarnelLogo::tr("%1 website").arg(mark.name));
        setToolTip(mark.url.toString());
        setCursor(Qt::PointingHandCursor);
        const QSizeF box(mark.width * 1.35, 36);
        auto *image = new MarkImage(mark.asset, box, this);
        // A mark of width 88 gives a box of 118.8 by 36 and a frame of 119 by 44. The minimums
        // keep small marks easy to hit, and the image is centred 4 below the top.
        const QSize frame(std::max(48, qRound(box.width())), std::max(44, qRound(box.height())));
        setFixedSize(frame);
        image->move((frame.width() - image->width()) / 2, (frame.height() - image->height()) / 2);
        // Copied because the mark belongs to a temporary list that is gone by the time of a click.
        const QUrl url = mark.url;
        connect(this, &QAbstractButton::clicked, this, [url] { openExternalUrl(url); });
    }

protected:
    // The child image does the painting, so the button itself draws nothing.
    void paintEvent(QPaintEvent *) override { }
};

} // namespace

VarnelLogo::VarnelLogo(Form form, QWidget *parent) : QWidget(parent), m_form(form), m_layout(new QHBoxLayout(this))
{
    m_layout->setSpacing(form == Form::Compact ? 0 : 6);
    if (form == Form::Compact) {
        setObjectName(QStringLiteral("varnel-logo"));
        setAccessibleName(QStringLiteral("Varnel"));
        m_layout->addWidget(new MarkImage(QStringLiteral("VarnelMark"), QSizeF(compactWidth, compactHeight), this));
    } else {
        setObjectName(QStringLiteral("varnel-logo-full"));
        setAccessibleName(QString());
        for (const Mark &mark : marks())
            m_layout->addWidget(new MarkLink(mark, this));
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Replaces the layout's default margins before the logo is first measured.
    applyScheme();
}

QList<VarnelLogo::Mark> VarnelLogo::marks()
{
    return {{QStringLiteral("VarnelWordmark"), QStringLiteral("Varnel"), platformHomeURL(), 88}};
}

void VarnelLogo::applyScheme()
{
    // The dark margins add 16 to the width and 10 to the height, which is the rim of the plate
    // around the marks.
    if (VarnelTheme::colorScheme() == ColorScheme::Dark)
        m_layout->setContentsMargins(8, 5, 8, 5);
    else
        m_layout->setContentsMargins(0, 0, 0, 0);
    // The plate changes the logo's size: a scheme switched while it shows would clip it otherwise.
    updateGeometry();
    update();
}

// Runs before the children paint, so the plate lies behind the marks. The light scheme needs no
// plate.
void VarnelLogo::paintEvent(QPaintEvent *)
{
    if (VarnelTheme::colorScheme() != ColorScheme::Dark)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(RoundedSurface::outline(QRectF(rect()), 8), QColor::fromRgbF(1, 1, 1, 0.95));
}

void VarnelLogo::changeEvent(QEvent *event)
{
    // A palette change is taken as the sign of a possible scheme switch. applyScheme does not
    // touch the palette, so it cannot trigger itself again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyScheme();
    QWidget::changeEvent(event);
}

} // namespace ui
