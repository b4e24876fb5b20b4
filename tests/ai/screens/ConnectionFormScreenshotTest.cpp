// The connection form's states drawn offscreen in light and dark, wide (720) and narrow (420),
// saved as PNG files under $VARNEL_TEST_OUTPUT/screenshots for a reviewer; the coloured texts
// (notes, warnings, the test result) are checked to read at 4.5:1 on what they are drawn on.

#include "ConnectionFormFixture.h"
#include "ai/screens/ConnectionFormModel.h"
#include "support/Contrast.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <cmath>

using ai::screens::ConnectionForm;
using namespace formtest;

namespace {

// The strongest contrast of any drawn pixel of the text against its background colour: the
// glyphs' cores, which is what the eye reads.
double drawnContrast(ui::ClampedText *text, const QColor &background)
{
    return test::drawnContrast(text->grab().toImage(), background);
}

// Both helpers switch the colour scheme of the whole application and return to light at their end,
// so the next step starts from a known state.
class ConnectionFormScreens : public ConnectionFormFixture
{
protected:
    // Every text the form draws in a theme colour of its own, in both schemes: its colour and its
    // drawing on both grounds of the form (the cards' surface and the canvas under headers and
    // footers), and the links' colour on both.
    void checkContrast(ConnectionForm &form)
    {
        for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
            applyScheme(scheme);
            // Palette changes reach the widgets as events; without this the pictures could still
            // show the previous scheme.
            settle();
            for (const ui::NamedColor ground : {ui::NamedColor::VSurface, ui::NamedColor::VCanvas}) {
                const QColor background = ui::VarnelTheme::color(ground, scheme);
                for (ui::ClampedText *text : form.findChildren<ui::ClampedText *>()) {
                    // Hidden and empty texts draw nothing, so there would be no pixels to measure.
                    // A text that appears only in some state is checked by calling this while the
                    // form is in that state.
                    if (!text->isVisibleTo(&form) || text->text().isEmpty())
                        continue;
                    // Two measurements on purpose: the first compares the theme's pure colours,
                    // the second the pixels as drawn. Smoothing can leave thin glyphs paler than
                    // their colour, so the first may pass where the second fails. 4.5:1 is the
                    // WCAG AA minimum for normal text.
                    const QColor ink = ui::VarnelTheme::color(text->color(), scheme);
                    EXPECT_GE(test::contrastRatio(ink, background), 4.5)
                        << text->text().toStdString() << " in scheme " << int(scheme);
                    EXPECT_GE(drawnContrast(text, background), 4.5)
                        << text->text().toStdString() << " as drawn in scheme " << int(scheme);
                }
                // Links take their colour from the theme rather than from a ClampedText, so the
                // loop above does not cover them.
                EXPECT_GE(
                    test::contrastRatio(ui::VarnelTheme::color(ui::NamedColor::VAccentText, scheme), background), 4.5);
            }
        }
        applyScheme(ui::ColorScheme::Light);
    }

    void shoot(QWidget &form, const QString &name)
    {
        for (const int width : {720, 420}) {
            for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
                applyScheme(scheme);
                // The height is generous so that much of the form fits in one picture; only the
                // width varies between the runs.
                form.resize(width, 1400);
                form.show();
                // The layout has to finish at the new width before the scroll area is measured, or
                // the checks would see the previous size.
                ASSERT_TRUE(test::waitUntilSettled());
                settle();
                // Every row fits the narrowest sheet: nothing is cut at the right edge or scrolls sideways.
                auto *scroll = form.findChild<QScrollArea *>(QStringLiteral("ai-connection-form-scroll"));
                ASSERT_NE(scroll, nullptr);
                // A maximum of 0 means there is nothing to scroll sideways. The next check
                // compares the widths directly, which also catches content that is wider than the
                // viewport while the bar reports no range.
                EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << name.toStdString() << " at " << width;
                EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << name.toStdString() << " at " << width;
                // The name holds state, width and scheme, so no picture overwrites another:
                // "saved" at 420 in dark becomes ai-connection-form-saved-420-dark.png.
                const QString path = outputFolder() + QStringLiteral("/ai-connection-form-") + name + QLatin1Char('-')
                    + QString::number(width)
                    + (scheme == ui::ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
                EXPECT_TRUE(form.window()->grab().toImage().save(path)) << path.toStdString();
            }
        }
        applyScheme(ui::ColorScheme::Light);
    }
};

} // namespace

TEST_F(ConnectionFormScreens, NewSavedAndAdvanced)
{
    {
        // The block destroys the unsaved form before the saved one is built on the same services.
        ConnectionForm form(*services, draftFrom(QStringLiteral("openai")), ConnectionForm::Draft::New);
        form.showBackButton();
        shoot(form, QStringLiteral("new"));
        checkContrast(form);
    }
    const ai::AIConnection connection = savedConnection();
    ConnectionForm form(*services, connection, ConnectionForm::Draft::Saved);
    shoot(form, QStringLiteral("saved"));
    // The order matters: the advanced part must be open before its header field can be typed into,
    // and the header must be added before the list of extra headers appears.
    click(form, "ai-connection-advanced-toggle");
    type(form, "ai-connection-new-header-name", QStringLiteral("X-Team"));
    click(form, "ai-connection-add-header");
    EXPECT_TRUE(shown(form, "ai-connection-advanced"));
    EXPECT_TRUE(shown(form, "ai-connection-extra-headers"));
    shoot(form, QStringLiteral("advanced"));
    checkContrast(form);
}

TEST_F(ConnectionFormScreens, TestOkFailedAndValidationError)
{
    // Atomic because the handler reads it on a server thread while the test changes it between the
    // two runs.
    std::atomic<int> status = 200;
    server.get("/v1/models", [&status](const httplib::Request &, httplib::Response &response) {
        response.status = status;
        response.set_content(status == 200 ? openAIModels({"gpt-a", "gpt-b"})
                                           : std::string(R"({"error":{"message":"Incorrect API key"}})"),
            "application/json");
    });
    // The saved connection points at the test server under /v1, so the form's test asks the route
    // registered above.
    const ai::AIConnection connection = savedConnection();
    ConnectionForm form(*services, connection, ConnectionForm::Draft::Saved);
    form.show();
    // The same form is used for both answers, so the failure also has to replace the earlier
    // success on screen.
    for (const int answer : {200, 401}) {
        status = answer;
        click(form, "ai-connection-test");
        // The click returns before the answer is there, so the picture has to wait until the model
        // has stopped testing.
        ASSERT_TRUE(test::waitUntilSettled([&] { return !form.model().testing(); }));
        ASSERT_TRUE(shown(form, "ai-connection-test-result"));
        shoot(form, answer == 200 ? QStringLiteral("test-ok") : QStringLiteral("test-failed"));
        checkContrast(form);
    }
    // The word RESOURCE in this address has not been filled in, and saving it must bring up the
    // validation error instead of storing the connection.
    type(form, "ai-connection-base-url", QStringLiteral("https://RESOURCE.openai.azure.com/openai/v1"));
    click(form, "ai-connection-save");
    ASSERT_TRUE(shown(form, "ai-connection-validation-error"));
    shoot(form, QStringLiteral("validation-error"));
    checkContrast(form);
}

TEST_F(ConnectionFormScreens, DeleteConfirmation)
{
    const ai::AIConnection connection = savedConnection();
    // The form sits in a window of its own here, so one picture can show the confirmation together
    // with what surrounds it. The window is its Qt parent and deletes it.
    QWidget window;
    auto *form = new ConnectionForm(*services, connection, ConnectionForm::Draft::Saved, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    window.resize(720, 900);
    window.show();
    settle();
    click(*form, "ai-connection-delete");
    auto *dialog = form->findChild<ui::AlertDialog *>(QStringLiteral("ai-connection-delete-confirmation"));
    ASSERT_NE(dialog, nullptr);
    // The dialog object may exist before it is on screen, so its visibility is awaited before
    // anything is grabbed.
    ASSERT_TRUE(test::waitUntilSettled([&] { return dialog->isVisible(); }));
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        settle();
        const QString suffix
            = scheme == ui::ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        // Two pictures per scheme: the whole window, and the dialog on its own.
        EXPECT_TRUE(window.grab().save(outputFolder() + QStringLiteral("/ai-connection-form-delete-sheet") + suffix));
        EXPECT_TRUE(
            dialog->grab().save(outputFolder() + QStringLiteral("/ai-connection-form-delete-confirmation") + suffix));
    }
    applyScheme(ui::ColorScheme::Light);
    // The dialog is closed through its dismiss button, so the delete is not confirmed in this
    // test.
    dialog->dismissButton()->click();
}
