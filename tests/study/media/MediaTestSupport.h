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

// Makes the media engine's https source (GIO's TLS) trust exactly the authority in `pemPath`, for
// this test process only: the app itself keeps the system's trust. Returns an error text or "".
QString trustAuthorityForMediaStreams(const QString &pemPath);

} // namespace mediatest
