/*
 * Puts widgets under a chosen colour scheme and saves pictures of them as PNG files. The scheme
 * and the application palette are process-wide, so a test sets them first, then builds or lays out
 * its widget. saveScreenshot hands back the image it wrote, ready for pixel checks.
 */
#pragma once

// Shared helpers of the answer and note widget tests: the colour scheme, screenshots.

#include "ui/VarnelTheme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace viewtest {

inline void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
}

inline QString schemeName(ui::ColorScheme scheme)
{
    return scheme == ui::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

inline QString screenshotFolder()
{
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    const QString folder = root + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

inline QImage saveScreenshot(QWidget *widget, const QString &name, ui::ColorScheme scheme)
{
    QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    const QString path = screenshotFolder() + u'/' + name + u'-' + schemeName(scheme) + QStringLiteral(".png");
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return image;
}

// Lays a height-for-width widget out at a width.
inline void layOut(QWidget *widget, int width)
{
    widget->resize(width, widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height());
    widget->show();
    QApplication::processEvents();
    // Sized a second time once the widget is shown and its events have run, because the height it
    // asks for may have changed by then.
    widget->resize(width, widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height());
    QApplication::processEvents();
}

} // namespace viewtest
