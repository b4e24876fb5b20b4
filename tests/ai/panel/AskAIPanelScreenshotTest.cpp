// Screenshots of the whole Ask-AI panel in its states, light and dark, at the side panel's two
// widths and in the sheet's two heights, saved under $VARNEL_TEST_OUTPUT/screenshots for a
// reviewer; the contrast of the panel's secondary texts is measured on them.

#include "AskAIPanelFixture.h"

#include "support/Contrast.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"

#include <QDir>

using namespace askpanel;
using ai::panel::AskAIPanel;

namespace {

void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
    // A running app sends this to every widget; outside exec() Qt leaves it to the windows.
    for (QWidget *widget : QApplication::allWidgets()) {
        QEvent change(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(widget, &change);
    }
    settleEvents();
}

QString shotPath(const QString &name, QSize size, ui::ColorScheme scheme)
{
    const QString folder
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
        + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/ai-panel-") + name + u'-' + QString::number(size.width()) + u'x'
        + QString::number(size.height()) + u'-'
        + (scheme == ui::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")) + QStringLiteral(".png");
}

class AskAIPanelScreens : public AskAIPanelTest
{
protected:
    ~AskAIPanelScreens() override { applyScheme(ui::ColorScheme::Light); }

    // Shoots the panel in both appearances at each size; the drawn text of each named label must
    // read at 4.5:1 on the colour behind it.
    void shoot(const QString &name, const QStringList &labels = {})
    {
        const QList<QSize> sizes {{360, 760}, {440, 760}, {700, 420}, {700, 700}};
        for (ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
            applyScheme(scheme);
            for (const QSize size : sizes) {
                panel->resize(size);
                settleEvents();
                const QImage image = panel->grab().toImage();
                ASSERT_TRUE(image.save(shotPath(name, size, scheme), "PNG", 80));
                for (const QString &label : labels) {
                    QWidget *widget = find(label);
                    if (!widget || !widget->isVisibleTo(panel.get()))
                        continue;
                    const QRect area(widget->mapTo(panel.get(), QPoint(0, 0)), widget->size());
                    const QColor behind = image.pixelColor(area.topLeft() + QPoint(1, 1));
                    EXPECT_GE(test::drawnContrast(image.copy(area), behind), 4.5)
                        << name.toStdString() << ' ' << label.toStdString() << ' ' << size.width();
                }
            }
        }
    }
};

TEST_F(AskAIPanelScreens, EveryStateReadsInBothAppearances)
{
    makePanel();
    shoot(QStringLiteral("no-connection"));

    const ai::AIConnection unagreed = saved(chatConnection(QStringLiteral("Course <b>GPT</b> **")), Agreed::Nothing);
    settleEvents();
    shoot(QStringLiteral("consent"), {QStringLiteral("ai-scope"), QStringLiteral("ai-empty-hint")});

    connections().recordDestinationConsent(unagreed.id);
    settleEvents();
    type(QStringLiteral("Why does merging take linear time?"));
    send();
    waitForAnswer();
    panel->saveToNotes(store().currentConversation()->messages.last());
    QSignalSpy saves(panel.get(), &AskAIPanel::noteSaveFinished);
    ASSERT_TRUE(saves.wait(10'000));
    shoot(QStringLiteral("answered"), {QStringLiteral("ai-scope"), QStringLiteral("ai-model-name")});

    writeRoutes(routes(), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reachability->isOnline(); }, 5'000));
    settleEvents();
    EXPECT_FALSE(button(QStringLiteral("ai-send"))->isEnabled());
    shoot(QStringLiteral("offline"));
    writeRoutes(routes(), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reachability->isOnline(); }, 5'000));
}

} // namespace
