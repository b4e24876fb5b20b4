// The plan sheet drawn offscreen in light and dark, saved as PNG files under
// $VARNEL_TEST_OUTPUT/screenshots for a reviewer (before a plan; planned with a price and the consent text; refused;
// with unreadable pages; while reading them on this device); every text it draws reads at 4.5:1 on
// the grounds it sits on.

#include "PlanSheetFixture.h"
#include "support/Settle.h"

#include <QImage>

using namespace plansheet_test;
using ai::summaries::SummaryPlanSheet;

namespace {

QString screenshotFolder()
{
    const QString folder
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
        + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

class PlanSheetScreens : public PlanSheetFixture
{
protected:
    // Both appearances: the sheet saved as drawn, and each visible text's colour and drawing
    // against the surface of the cards and the canvas around them.
    void shoot(const QString &name)
    {
        for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
            applyScheme(scheme);
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
            const QString path = screenshotFolder() + QStringLiteral("/ai-deck-sheet-") + name
                + (scheme == ui::ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            EXPECT_TRUE(m_sheet->grab().toImage().save(path)) << path.toStdString();
            for (ui::ClampedText *text : m_sheet->findChildren<ui::ClampedText *>()) {
                if (!text->isVisibleTo(m_sheet) || text->text().isEmpty())
                    continue;
                for (const ui::NamedColor ground : {ui::NamedColor::VSurface, ui::NamedColor::VCanvas}) {
                    const QColor background = ui::VarnelTheme::color(ground, scheme);
                    EXPECT_GE(test::contrastRatio(ui::VarnelTheme::color(text->color(), scheme), background), 4.5)
                        << text->text().toStdString() << " in " << name.toStdString() << ", scheme " << int(scheme);
                    EXPECT_GE(test::drawnContrast(text->grab().toImage(), background), 4.5)
                        << text->text().toStdString() << " as drawn in " << name.toStdString();
                }
            }
            // The bar's accent buttons.
            for (const ui::NamedColor ground : {ui::NamedColor::VSurface, ui::NamedColor::VCanvas}) {
                EXPECT_GE(test::contrastRatio(ui::VarnelTheme::color(ui::NamedColor::VAccentText, scheme),
                              ui::VarnelTheme::color(ground, scheme)),
                    4.5);
            }
        }
        applyScheme(ui::ColorScheme::Light);
    }
};

TEST_F(PlanSheetScreens, PlannedWithAPriceAndTheConsentText)
{
    open(lightDeck(30));
    SummaryPlanSheet *sheet = present({.inputPrice = 2.5, .outputPrice = 10.0});
    sheet->resize(560, 760);
    ASSERT_TRUE(test::waitUntilSettled());
    shoot(QStringLiteral("unplanned"));
    ASSERT_TRUE(prepare());
    ASSERT_TRUE(test::waitUntilSettled());
    shoot(QStringLiteral("planned"));
}

TEST_F(PlanSheetScreens, Refused)
{
    open(heavyDeck(60));
    SummaryPlanSheet *sheet = present({.consented = true, .contextWindow = 8192});
    sheet->resize(560, 640);
    ASSERT_TRUE(prepare());
    ASSERT_TRUE(sheet->plan()->refused);
    ASSERT_TRUE(test::waitUntilSettled());
    shoot(QStringLiteral("refused"));
}

TEST_F(PlanSheetScreens, UnreadablePagesAndReadingThem)
{
    open(lightDeck(8, {3, 6}));
    SummaryPlanSheet *sheet = present({.consented = true});
    sheet->resize(560, 700);
    ASSERT_TRUE(prepare());
    ASSERT_TRUE(test::waitUntilSettled());
    shoot(QStringLiteral("unreadable"));

    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("ai-deck-ocr")), Qt::LeftButton);
    ASSERT_TRUE(sheet->ocrProgress());
    shoot(QStringLiteral("reading"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->ocrProgress() && !sheet->isPlanning(); }, 60'000));
}

} // namespace
