#pragma once

// Shared helpers of the player and preview widget tests: waiting on the event loop, the colour
// scheme and screenshots, and the tests-only trust of the media engine's https source.

#include "ui/VarnelTheme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace mediatest {

inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20'000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

inline void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
}

inline QString screenshotPath(const QString &name, ui::ColorScheme scheme)
{
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    const QString folder = root + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + u'/' + name + (scheme == ui::ColorScheme::Dark ? u"-dark.png"_qs : u"-light.png"_qs);
}

inline QImage saveScreenshot(QWidget *widget, const QString &name, ui::ColorScheme scheme)
{
    QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    const QString path = screenshotPath(name, scheme);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return image;
}

// While it lives, the media engine's https source (GIO's TLS, as used by GStreamer's souphttpsrc)
// trusts exactly the authority in `pemPath`, in this test process only; the app itself keeps the
// system's trust. The previous trust comes back when it goes. error() tells why it could not.
class MediaStreamTrust
{
public:
    explicit MediaStreamTrust(const QString &pemPath);
    ~MediaStreamTrust();
    MediaStreamTrust(const MediaStreamTrust &) = delete;
    MediaStreamTrust &operator=(const MediaStreamTrust &) = delete;

    QString error() const { return m_error; }

private:
    void *m_previous = nullptr; // GTlsDatabase
    QString m_error;
};

} // namespace mediatest
