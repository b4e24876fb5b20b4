#pragma once

// LernitImage: the cover of one Lernit in a box of fixed height and corner radius. It shows, in
// this order of preference: the cover file saved on the device; the platform's cover address
// (a small progress indicator on the muted surface while it loads); a branded placeholder with a
// chart glyph. Once reading the saved file has failed, the placeholder is shown even when a cover
// address exists. Changes of content fade in over 0.2 s unless motion is reduced.
//
// The saved file is read (and both kinds of cover decoded) off the GUI thread by
// CoverImageLoader, with its bounds; an address that is not https with a host is never fetched.
// Reading starts when the view is shown and again when the file changes; hiding the view cancels
// what is running and a result for an old file or a hidden view is dropped.
//
// Thread: GUI thread. Ownership: the loader is not owned and must outlive the view; without one
// the cover address is never fetched (the placeholder stands in for it).
// Decorative: hidden from assistive technologies; the screens describe the Lernit in text.

#include "ui/CoverImageLoader.h"
#include "catalogue/Lernit.h"
#include "core/CancelToken.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace ui {

class LernitImage : public QWidget
{
    Q_OBJECT
public:
    enum class Content {
        LocalImage,
        RemoteLoading,
        RemoteImage,
        Placeholder,
    };

    LernitImage(const catalogue::Lernit &lernit, std::optional<QUrl> localURL, qreal height, qreal cornerRadius,
        qreal fallbackGlyphSize, QWidget *parent = nullptr, CoverImageLoader *loader = nullptr);
    ~LernitImage() override;

    void setLocalURL(std::optional<QUrl> localURL);
    // Shows another Lernit's cover, as a view made for it would: what was shown and loaded for
    // the previous Lernit goes at once (no fade from it), and loading starts when visible.
    void setLernit(const catalogue::Lernit &lernit, std::optional<QUrl> localURL);
    const catalogue::Lernit &lernit() const { return m_lernit; }
    std::optional<QUrl> localURL() const { return m_localURL; }
    bool localLoadFailed() const { return m_localLoadFailed; }
    bool hasLocalImage() const { return !m_localImage.isNull(); }
    Content content() const;
    // True while this view reads its saved file or fetches its cover address: what it shows may
    // still change when that ends. A hidden view has nothing running.
    bool isLoading() const { return m_localReading || m_remotePhase == RemotePhase::Loading; }
    // True while a change of content fades in.
    bool isFading() const;

    // A widget kept over the bottom-trailing corner, `inset` points from both edges.
    void setOverlay(QWidget *overlay, int inset);

    QSize sizeHint() const override;

Q_SIGNALS:
    // After any change of what is shown (tests wait on it).
    void contentChanged(ui::LernitImage::Content content);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class RemotePhase {
        Idle,
        Loading,
        Loaded,
        Failed,
    };

    void localRead(quint64 generation, const QImage &image);
    void remoteFetched(quint64 generation, const QImage &image);

    void startLocalRead();
    void cancelWork();
    void contentMayHaveChanged();
    void paintContent(QPainter &painter, Content content, const QRectF &box);
    void paintPlaceholder(QPainter &painter, const QRectF &box);
    void placeOverlay();

    catalogue::Lernit m_lernit;
    std::optional<QUrl> m_localURL;
    qreal m_height;
    qreal m_cornerRadius;
    qreal m_glyphSize;
    QPointer<CoverImageLoader> m_loader;

    QImage m_localImage;
    bool m_localLoadFailed = false;
    bool m_localReading = false;
    RemotePhase m_remotePhase = RemotePhase::Idle;
    QImage m_remoteImage;
    core::CancelToken m_remoteCancel;
    quint64 m_localGeneration = 0;
    quint64 m_remoteGeneration = 0;

    Content m_shown = Content::Placeholder;
    Content m_previous = Content::Placeholder;
    QVariantAnimation *m_fade;
    QVariantAnimation *m_spinner;
    QWidget *m_overlay = nullptr;
    int m_overlayInset = 0;
};

} // namespace ui
