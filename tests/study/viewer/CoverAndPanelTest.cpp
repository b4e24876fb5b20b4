// The full-window cover the viewer is presented in.

#include "study/viewer/FullWindowCover.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

TEST(FullWindowCover, FillsThePresentersWindowFollowsItAndGoesWhenClosed)
{
    QWidget window;
    window.resize(800, 600);
    auto *presenter = new QWidget(&window);
    window.show();
    auto *cover = new QWidget;
    // Turns null when the cover is destroyed, so the last check can see the deletion without
    // touching freed memory.
    QPointer<QWidget> alive(cover);
    study::presentFullWindowCover(cover, presenter);
    EXPECT_EQ(cover->parentWidget(), &window);
    EXPECT_EQ(cover->geometry(), window.rect());
    EXPECT_TRUE(cover->isVisible());
    window.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(cover->geometry(), QRect(0, 0, 1000, 700));
    cover->close();
    // Delivers pending deferred deletions by hand, as the test runs no event loop that would do it
    // after close.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

} // namespace
