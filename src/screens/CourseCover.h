#pragma once

// CourseCover: the cover of a Course card, 150 points high and as wide as the card, clipped to a
// 12-point rounded rectangle: the Course's image filling the box (cropped, aspect kept) once it
// has loaded; until then, when it fails and when there is no image address, the brand gradient
// with the books symbol. Decorative: hidden from assistive technologies.
//
// The image is fetched (https only) and decoded off the GUI thread by CoverImageLoader when the
// cover is shown; hiding it cancels the fetch.
// Thread: GUI thread. The loader is not owned and must outlive the cover.

#include "core/CancelToken.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace ui {
class CoverImageLoader;
}

namespace screens {

class CourseCover : public QWidget
{
    Q_OBJECT
public:
    CourseCover(std::optional<QUrl> imageURL, ui::CoverImageLoader &loader, QWidget *parent = nullptr);
    ~CourseCover() override;

    static constexpr int coverHeight = 150;
    bool hasImage() const { return !m_image.isNull(); }
    // True while the image is fetched: the cover may still change when that ends. A hidden cover
    // fetches nothing.
    bool isLoading() const { return m_fetching; }

Q_SIGNALS:
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static QCoro::Task<> fetch(
        QPointer<CourseCover> self, QPointer<ui::CoverImageLoader> loader, QUrl url, core::CancelToken cancel);

    std::optional<QUrl> m_imageURL;
    QPointer<ui::CoverImageLoader> m_loader;
    QImage m_image;
    bool m_fetching = false;
    bool m_failed = false;
    core::CancelToken m_cancel;
};

} // namespace screens
