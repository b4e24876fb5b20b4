#pragma once

// The browsing screens with real stores over the demo platform's catalogue, served by the
// in-process HTTPS test server: a catalogue store with its cache in a temporary folder, a course
// store, an empty offline library and a signed-out session store. Covers are fetched from the same
// server (the shared cover loader trusts its authority).

#include "app/SessionFixture.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CatalogueServer.h"
#include "catalogue/CourseStore.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoCatalogue.h"
#include "demo-platform/DemoRoutes.h"
#include "learning/OfflineLibrary.h"
#include "screens/CourseCover.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"
#include "support/Settle.h"
#include "support/TestNavigator.h"
#include "ui/CoverImageLoader.h"
#include "ui/views/LernitImage.h"
#include "ui/views/NavigationStack.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace browsingtest {

class BrowsingFixture : public ::testing::Test
{
protected:
    // Two pages of Lernits: where the catalogue's size is not what a case is about, decoding the whole
    // demo catalogue would cost it seconds of processor time under the sanitizers.
    static demo::DemoCatalogueSettings smallCatalogue()
    {
        demo::DemoCatalogueSettings settings;
        settings.lernitCount = 40;
        return settings;
    }

    void startPlatform(demo::DemoFaults faults = {}, demo::DemoCatalogueSettings settings = smallCatalogue())
    {
        data = std::make_shared<const demo::DemoCatalogue>(settings, server.url({}).toString());
        demo::installDemoRoutes(server.server(), data, std::move(faults),
            [this](std::chrono::milliseconds delay) { return server.pause(delay); });
        makeStores();
    }

    // Stores pointed at the server without any routes: every request fails at once.
    void makeStores()
    {
        catalog = std::make_unique<catalogue::CatalogStore>(test::clientFor(server),
            catalogue::LernitCache(catalogue::LernitCache::defaultFreshnessInterval, folder.path()));
        courses = std::make_unique<catalogue::CourseStore>(test::clientFor(server));
        offline = std::make_unique<learning::OfflineLibrary>(&http, folder.path() + QStringLiteral("/offline"));
        covers.client().addTrustedAuthorities(server.authorities());
    }

    // A stack with the screen at its root in a window of the size.
    ui::NavigationStack *inWindow(QWidget *screen, QSize size)
    {
        window = std::make_unique<ui::NavigationStack>(screen);
        window->resize(size);
        window->show();
        QApplication::processEvents();
        return window.get();
    }

    static void settle(int rounds = 5)
    {
        for (int i = 0; i < rounds; ++i)
            QApplication::processEvents();
    }

    // Whether every cover shown under `root` has arrived (or given up) and finished fading in.
    static bool coversSettled(const QWidget &root)
    {
        for (const ui::LernitImage *cover : root.findChildren<ui::LernitImage *>()) {
            if (cover->isVisible()
                && (cover->isLoading() || cover->isFading()
                    || cover->content() == ui::LernitImage::Content::RemoteLoading))
                return false;
        }
        for (const screens::CourseCover *cover : root.findChildren<screens::CourseCover *>()) {
            if (cover->isVisible() && cover->isLoading())
                return false;
        }
        return true;
    }

    test::HttpsTestServer server;
    QTemporaryDir folder;
    core::HttpClient http;
    std::shared_ptr<const demo::DemoCatalogue> data;
    apptest::SessionFixture session {apptest::Session::SignedOut};
    std::unique_ptr<catalogue::CatalogStore> catalog;
    std::unique_ptr<catalogue::CourseStore> courses;
    std::unique_ptr<learning::OfflineLibrary> offline;
    test::TestNavigator navigator;
    ui::CoverImageLoader covers;
    std::unique_ptr<ui::NavigationStack> window;
};

} // namespace browsingtest
