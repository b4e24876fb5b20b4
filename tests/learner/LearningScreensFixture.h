#pragma once

// The learner's screens over real stores in a temporary folder: the Home fixture's catalogue from
// the demo platform, learning records, positions and downloads, plus exact-place bookmarks and
// the storage folders laid out as the app lays them out. Screenshots go to
// $VARNEL_TEST_OUTPUT/screenshots.

#include "../screens/HomeFixture.h"
#include "core/DetachedTasks.h"
#include "learner/LocalStorageReport.h"
#include "learning/AnchoredBookmarkStore.h"
#include "support/Settle.h"
#include "ui/VarnelTheme.h"

#include <QDir>
#include <QImage>

namespace learningscreenstest {

class LearningScreensFixture : public hometest::HomeFixture
{
protected:
    // The screens start detached work on the stores (the walk that refreshes the records' copies,
    // a viewer's loading) that outlives the window; it must end before the stores go, however
    // slow the machine.
    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE(QTest::qWaitFor([] { return core::DetachedTasks::instance().running() == 0; }, 30000))
            << core::DetachedTasks::instance().running() << " detached tasks still running";
        HomeFixture::TearDown();
    }

    void makeLearnerStores()
    {
        startPlatform();
        featured = std::make_unique<catalogue::FeaturedStore>(test::clientFor(server),
            catalogue::FeaturedCache(catalogue::FeaturedCache::defaultFreshnessInterval, folder.path()));
        learningStore = std::make_unique<learning::LearningStore>(folder.path() + "/data");
        positions = std::make_unique<learning::LearningPositionStore>(folder.path() + "/data");
        bookmarks = std::make_unique<learning::AnchoredBookmarkStore>(folder.path() + "/data");
        offline = std::make_unique<learning::OfflineLibrary>(&http, folder.path() + "/data");
        downloads = std::make_unique<learning::ComponentDownloadStore>(
            &http, folder.path() + "/data/VarnelOffline/Components");
        test::await(learningStore->whenLoaded());
    }

    learner::StorageLocations locations() const
    {
        const QString data = folder.path() + "/data";
        return {data + "/VarnelLearning", data + "/VarnelOffline", data + "/VarnelOffline/Components", folder.path(),
            data + "/VarnelAI", folder.path() + "/VarnelAI"};
    }

    static void writeBytes(const QString &path, qint64 bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'v'));
    }

    // Both schemes, in a window of the size.
    static void saveScreenshots(QWidget *window, const QString &name)
    {
        const QString root
            = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
        const QString folderPath = root + QStringLiteral("/screenshots");
        QDir().mkpath(folderPath);
        // A cover caught half way through its load or fade would make each run's picture differ.
        EXPECT_TRUE(test::waitUntilSettled([window] { return coversSettled(*window); })) << name.toStdString();
        for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
            ui::VarnelTheme::setColorScheme(scheme);
            QApplication::setPalette(ui::VarnelTheme::palette(scheme));
            settle(10);
            window->repaint();
            const QImage image = window->grab().toImage();
            EXPECT_FALSE(image.isNull());
            const QString file = folderPath + QLatin1Char('/') + name
                + (scheme == ui::ColorScheme::Light ? QStringLiteral("-light.png") : QStringLiteral("-dark.png"));
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
        ui::VarnelTheme::setColorScheme(ui::ColorScheme::Light);
        QApplication::setPalette(ui::VarnelTheme::palette(ui::ColorScheme::Light));
    }

    std::unique_ptr<learning::AnchoredBookmarkStore> bookmarks;
};

} // namespace learningscreenstest
