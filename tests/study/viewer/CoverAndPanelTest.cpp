// The full-window cover the viewer is presented in, and the least Ask-AI panel the app hands it.

#include "ai/panel/AskAIPanel.h"
#include "study/viewer/AIStudyContext.h"
#include "study/viewer/FullWindowCover.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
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
    QPointer<QWidget> alive(cover);
    study::presentFullWindowCover(cover, presenter);
    EXPECT_EQ(cover->parentWidget(), &window);
    EXPECT_EQ(cover->geometry(), window.rect());
    EXPECT_TRUE(cover->isVisible());
    window.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(cover->geometry(), QRect(0, 0, 1000, 700));
    cover->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST(AskAIPanel, ShowsWhatItWouldSendAndCloses)
{
    catalogue::LernitComponent component;
    component.id = 2;
    component.type = QStringLiteral("pdf");
    component.title = QStringLiteral("Slides");
    study::AIStudyContext context({}, component);
    int closed = 0;
    int citations = 0;
    ai::AskAIPanel panel(
        &context, nullptr, [&] { ++citations; }, [&] { ++closed; });
    EXPECT_EQ(panel.objectName(), QStringLiteral("ask-ai-panel"));
    EXPECT_EQ(panel.pageText(), QStringLiteral("No page open"));
    context.setCurrentPage(3);
    context.setPageCount(12);
    context.setSelection(study::StudySelection {QStringLiteral("entropy"), 3});
    EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("ask-ai-page"))->text(), QStringLiteral("Page 3 of 12"));
    EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("ask-ai-selection"))->text(),
        QString::fromUtf8("Selected on page 3: \u201centropy\u201d"));

    panel.openCitation(study::StudyNavigationRequest::toPage(2, 7));
    EXPECT_EQ(context.navigationRequest(), study::StudyNavigationRequest::toPage(2, 7));
    EXPECT_EQ(citations, 1);
    panel.findChild<QAbstractButton *>(QStringLiteral("ask-ai-close"))->click();
    EXPECT_EQ(closed, 1);
}

} // namespace
