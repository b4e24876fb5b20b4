// The five sections of the real shell share one header: at the narrowest window and at a wide one,
// in light and dark, every section's header is as tall as the others, its title sits at the same
// height in the same type, starts on the leading edge of the first thing in the section's column,
// and reads at 4.5:1 or better. Screenshots of each section go to $VARNEL_TEST_OUTPUT/screenshots.
// The platform host of this test points at a closed port on 127.0.0.1, so nothing leaves the
// machine.

#include "app/AppStores.h"
#include "app/shell/RootView.h"
#include "support/Settle.h"
#include "ui/AppRouter.h"
#include "ui/AppSettings.h"
#include "ui/MotionPreference.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ScreenHeader.h"
#include "ui/views/ScreenScrollArea.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>

using namespace app;
using namespace ui;

namespace {

double luminance(QRgb pixel)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(qRed(pixel) / 255.0) + 0.7152 * channel(qGreen(pixel) / 255.0)
        + 0.0722 * channel(qBlue(pixel) / 255.0);
}

// The strongest contrast of any pixel of `image` against `fill`: what the reader sees of the text.
double bestContrast(const QImage &image, QRgb fill)
{
    double best = 1;
    const double b = luminance(fill);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double a = luminance(image.pixel(x, y));
            best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
        }
    }
    return best;
}

QString screenshotFolder()
{
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    const QString folder = root + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// The one header shown in the root view (the other sections' screens are not built or hidden).
ScreenHeader *shownHeader(QWidget &root)
{
    ScreenHeader *shown = nullptr;
    for (ScreenHeader *header : root.findChildren<ScreenHeader *>()) {
        if (header->isVisibleTo(&root)) {
            EXPECT_EQ(shown, nullptr) << "two headers shown";
            shown = header;
        }
    }
    return shown;
}

// The first widget shown in the section's column: the card or block the title lines up with.
QWidget *firstInColumn(ScreenScrollArea &scroll)
{
    QVBoxLayout *column = scroll.column();
    for (int i = 0; i < column->count(); ++i) {
        QWidget *widget = column->itemAt(i)->widget();
        if (widget && widget->isVisibleTo(&scroll))
            return widget;
    }
    return nullptr;
}

class SectionHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        setMotionPreference(Motion::Reduced);
        AppSettings(settingsFile()).setValue(RootView::hasSeenWelcomeKey, true);
        AppStores::Locations locations;
        locations.dataDirectory = folder.filePath(QStringLiteral("data"));
        locations.cacheDirectory = folder.filePath(QStringLiteral("cache"));
        locations.tokenService = QStringLiteral("example.varnel.test.")
            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".oauth");
        locations.settingsFile = settingsFile();
        stores = std::make_unique<AppStores>(locations);
    }
    void TearDown() override
    {
        applyScheme(ColorScheme::Light);
        setMotionPreference(Motion::Full);
        EXPECT_TRUE(test::waitForDetachedWork());
    }

    QString settingsFile() const { return folder.filePath(QStringLiteral("settings.ini")); }

    static void applyScheme(ColorScheme scheme)
    {
        VarnelTheme::setColorScheme(scheme);
        QApplication::setPalette(VarnelTheme::palette(scheme));
    }

    QTemporaryDir folder;
    std::unique_ptr<AppStores> stores;
};

} // namespace

TEST_F(SectionHeaderTest, EverySectionHasTheSameHeaderLinedUpWithItsColumn)
{
    RootView root(*stores);
    for (const QSize size : {QSize(960, 720), QSize(1440, 900)}) {
        root.resize(size);
        root.show();
        std::optional<int> headerHeight;
        std::optional<int> titleTop;
        std::optional<QFont> titleFont;
        for (const RootView::Section section : RootView::allSections) {
            const QString name = RootView::rawValue(section);
            root.setSelection(section);
            // The section's start-up fetch fails at once against the closed port.
            ASSERT_TRUE(test::waitUntilSettled([] { return true; })) << name.toStdString();
            ScreenHeader *header = shownHeader(root);
            ASSERT_NE(header, nullptr) << name.toStdString();
            auto *scroll = header->parentWidget()->findChild<ScreenScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(scroll, nullptr) << name.toStdString();
            QWidget *first = firstInColumn(*scroll);
            ASSERT_NE(first, nullptr) << name.toStdString();
            const QString where = name + QStringLiteral(" at ") + QString::number(size.width());

            EXPECT_EQ(header->title()->text(), name) << where.toStdString();
            const QPoint title = header->title()->mapTo(&root, QPoint(0, 0));
            EXPECT_EQ(title.x(), first->mapTo(&root, QPoint(0, 0)).x()) << where.toStdString();
            // The trailing items end where the column's content ends.
            const QWidget *column = scroll->columnWidget();
            const int columnEnd
                = column->mapTo(&root, QPoint(column->width(), 0)).x() - column->layout()->contentsMargins().right();
            EXPECT_EQ(header->mapTo(&root, QPoint(header->width(), 0)).x() - header->padding().right(), columnEnd)
                << where.toStdString();
            if (!headerHeight) {
                headerHeight = header->height();
                titleTop = title.y();
                titleFont = header->title()->font();
            }
            EXPECT_EQ(header->height(), *headerHeight) << where.toStdString();
            EXPECT_EQ(title.y(), *titleTop) << where.toStdString();
            EXPECT_EQ(header->title()->font(), *titleFont) << where.toStdString();

            for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
                applyScheme(scheme);
                QTest::qWait(20);
                root.repaint();
                const QImage image = root.grab().toImage();
                const QString schemeName
                    = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
                const QString file = screenshotFolder() + QStringLiteral("/section-header-") + name.toLower()
                    + QLatin1Char('-') + QString::number(size.width()) + QLatin1Char('-') + schemeName
                    + QStringLiteral(".png");
                EXPECT_TRUE(image.save(file)) << file.toStdString();
                const QRect titleRect(title, header->title()->size());
                const QRgb fill = VarnelTheme::color(NamedColor::VSurface, scheme).rgb();
                EXPECT_EQ(image.pixel(header->mapTo(&root, QPoint(header->width() - 2, 2))), fill)
                    << where.toStdString();
                EXPECT_GE(bestContrast(image.copy(titleRect), fill), 4.5)
                    << where.toStdString() << ' ' << schemeName.toStdString();
            }
            applyScheme(ColorScheme::Light);
        }
    }
}
