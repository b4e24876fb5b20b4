// Screenshots of the panel's bottom area (source tray, quick actions, composer), of the consent and
// deck-summary cards and of the paste and page-range sheets, light and dark, at the side panel's narrowest and widest,
// saved as PNG files under $VARNEL_TEST_OUTPUT/screenshots for a reviewer, with the contrast of each drawn text
// measured on the window's own image against the fill it stands on.

#include "HeldDeckSummaries.h"
#include "PanelPartsFixture.h"
#include "ai/panel/AIComposer.h"
#include "ai/panel/ConsentCard.h"
#include "ai/panel/DeckSummaryCard.h"
#include "ai/panel/PageRangeSheet.h"
#include "ai/panel/PasteCodeSheet.h"
#include "ai/panel/QuickActionsRow.h"
#include "ai/panel/SourceTray.h"
#include "study/viewer/AIStudyContext.h"
#include "support/Contrast.h"

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using ai::grounding::SourceAttachment;
using namespace panelparts;

namespace {

// The scheme is state of the whole process, held both in the theme and in the application's
// palette; widgets may draw from either, so the two change together. Call this before building a
// window: Host copies its fill colour when it is constructed, so one built earlier keeps the old
// scheme's background. Each test ends by going back to light, or the tests after it would start in
// dark.
void applyScheme(ui::ColorScheme scheme)
{
    ui::VarnelTheme::setColorScheme(scheme);
    QApplication::setPalette(ui::VarnelTheme::palette(scheme));
    QApplication::processEvents();
}

// Name, width and scheme all go into the file name, so the cases of one loop do not overwrite each
// other: "composer-ready", 360 and Dark give ai-composer-ready-360-dark.png. A second run replaces
// the pictures of the first.
QString shotPath(const QString &name, int width, ui::ColorScheme scheme)
{
    const QString folder
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
        + QStringLiteral("/screenshots");
    // The folder may exist already, which mkpath accepts. Its result is not looked at because a
    // folder that could not be made shows up as a failed save in the test.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/ai-") + name + u'-' + QString::number(width) + u'-'
        + (scheme == ui::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")) + QStringLiteral(".png");
}

// Cuts the widget's rectangle out of the window's image and measures only that. The widget has to
// be a descendant of the window, as mapTo requires, and to lie inside it, since copy fills
// anything beyond the image with blank pixels. Widget coordinates are used directly as image
// pixels, which holds at a device pixel ratio of 1.
double contrastOf(const QImage &image, QWidget *window, QWidget *widget, ui::NamedColor background)
{
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return test::drawnContrast(image.copy(area), ui::VarnelTheme::color(background));
}

// One picture's worth of input: the composer's state and question, what the tray is given, and the
// quick actions' state. The name ends up in the file name and in failure messages, so it must
// differ between areas.
struct Area
{
    QString name;
    ai::panel::AIComposer::State composer;
    QList<SourceAttachment> sources;
    qint64 estimate = 0;
    bool pinned = false;
    ai::panel::QuickActionsRow::State quick;
    QString question;
};

// Built anew on each call, so the connections get fresh random ids every time. Nothing may rely on
// an id being the same under both schemes.
QList<Area> areas()
{
    QList<Area> list;
    Area ready;
    ready.name = u"composer-ready"_qs;
    ready.composer.send.connection = connection();
    ready.composer.send.connection->complexModel = u"o3"_qs;
    ready.sources = {SourceAttachment::currentPage(4), SourceAttachment::pageRange(6, 9),
        SourceAttachment::code(u"s"_qs, u"Python"_qs, u"x"_qs)};
    ready.estimate = 2345;
    ready.pinned = true;
    ready.quick.hasAnswerWithText = true;
    ready.question = u"Why does the heap property hold after sift-down?"_qs;
    list.append(ready);

    Area offline;
    offline.name = u"composer-offline-error"_qs;
    offline.composer.send.connection = connection();
    offline.composer.send.online = false;
    offline.composer.errorText = u"Wait for the current answer, or stop it first."_qs;
    offline.quick.canSend = false;
    // Six lines, against one in the first area and none in the last, so that the composer is also
    // pictured with a long question.
    offline.question = u"Line one\nLine two\nLine three\nLine four\nLine five\nLine six"_qs;
    list.append(offline);

    Area busy;
    busy.name = u"composer-busy"_qs;
    // The endpoint kind is passed in, not worked out from the address: this connection counts as
    // loopback although it keeps the helper's default URL.
    busy.composer.send.connection = connection(u"Local box"_qs, ai::EndpointKind::localLoopback);
    busy.composer.send.busy = true;
    busy.composer.componentIsPDF = false;
    busy.quick.isPDF = false;
    busy.quick.hasAnswerWithText = true;
    busy.quick.canSend = false;
    busy.sources = {SourceAttachment::pageImage(2)};
    busy.estimate = 1000;
    list.append(busy);
    return list;
}

} // namespace

// Two schemes, three areas and two widths make twelve windows and as many pictures. 4.5 to 1 is
// the usual accessibility minimum for text of normal size.
TEST(PanelPartsScreenshots, TheBottomAreaReadsAtFourAndAHalfToOne)
{
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        for (const Area &area : areas()) {
            for (const int width : {360, 440}) {
                auto *composer = new ai::panel::AIComposer;
                auto *tray = new ai::panel::SourceTray;
                auto *quick = new ai::panel::QuickActionsRow;
                composer->setTopRows(nullptr, tray, quick);
                composer->setState(area.composer);
                composer->setQuestion(area.question);
                tray->setSources(area.sources, true, area.pinned, area.estimate);
                quick->setState(area.quick);
                // The rows are filled before the host exists because its constructor shows the
                // window and fits the height to the content; a state set afterwards would need
                // another fit(). The host's layout also makes the composer a child of its window,
                // so the bare new above is released when the host leaves scope.
                Host host(composer, width);
                // The same image is saved and measured, so a failing number belongs to the picture
                // the reviewer opens.
                const QImage image = host.window()->grab().toImage();
                EXPECT_TRUE(image.save(shotPath(area.name, width, scheme)));

                // Pairs each text with the fill directly behind it, which is not always the
                // window's: tray labels stand on the muted chip colour, quick actions on the soft
                // accent. If a widget's fill changes, its row here must change too, or the ratio
                // is taken against a colour that is not there. A text missing from an area is
                // simply not measured.
                const struct
                {
                    const char *name;
                    ui::NamedColor background;
                } texts[] = {
                    {"ai-error-line", ui::NamedColor::VSurface},
                    {"ai-offline-banner", ui::NamedColor::VSurface},
                    {"ai-model-name", ui::NamedColor::VSurface},
                    {"ai-tray-title", ui::NamedColor::VSurface},
                    {"ai-tray-empty", ui::NamedColor::VSurface},
                    {"ai-tray-estimate", ui::NamedColor::VSurface},
                    {"ai-tray-label", ui::NamedColor::VSurfaceMuted},
                    {"ai-quick-summarise", ui::NamedColor::VAccentSoft},
                    {"ai-quick-example", ui::NamedColor::VAccentSoft},
                };
                for (const auto &text : texts) {
                    // Several widgets can carry one object name, as tray labels do with three
                    // sources attached, so all matches are visited and not just the first.
                    for (QWidget *widget : host.window()->findChildren<QWidget *>(QString::fromLatin1(text.name))) {
                        // Disabled controls are left out, as the contrast minimum does not apply
                        // to them. With canSend false the quick actions are disabled, so their
                        // contrast is measured in the "composer-ready" area alone.
                        if (!widget->isVisibleTo(host.window()) || widget->width() == 0 || !widget->isEnabled())
                            continue;
                        // Only what lies inside the window is seen (chips may scroll out of it).
                        if (!host.window()->rect().contains(
                                QRect(widget->mapTo(host.window(), QPoint()), widget->size())))
                            continue;
                        EXPECT_GE(contrastOf(image, host.window(), widget, text.background), 4.5)
                            << area.name.toStdString() << " " << width << " " << text.name;
                    }
                }
            }
        }
    }
    applyScheme(ui::ColorScheme::Light);
}

TEST(PanelPartsScreenshots, ConsentCardsReadAtFourAndAHalfToOne)
{
    // The local-network kind brings up the warning about an unencrypted connection, and the
    // privacy address below brings up the policy link, so both get measured next to the main text.
    ai::AIConnection lab
        = connection(u"**Lab** <b>GPU</b>"_qs, ai::EndpointKind::localNetwork, u"http://192.168.1.20:8080/v1"_qs);
    ai::AIProviderPreset preset;
    preset.links.privacy = u"https://example.org/privacy"_qs;
    const struct
    {
        const char *name;
        ai::conversations::AIConsentNeed need;
    } cards[] = {
        {"consent-destination", ai::conversations::AIConsentNeed::destination(lab.id)},
        {"consent-change", ai::conversations::AIConsentNeed::destinationChange(lab.id, 14, 6)},
        {"consent-images", ai::conversations::AIConsentNeed::images(lab.id)},
        {"consent-note", ai::conversations::AIConsentNeed::note(lab.id)},
    };
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        for (const auto &card : cards) {
            for (const int width : {360, 440}) {
                // The window has the message list's canvas colour, yet the texts are measured
                // against VWarningSoft further down, because they stand on the card's own fill.
                Host host(new ai::panel::ConsentCard(card.need, lab, preset), width, ui::NamedColor::VCanvas);
                const QImage image = host.window()->grab().toImage();
                EXPECT_TRUE(image.save(shotPath(QString::fromLatin1(card.name), width, scheme)));
                for (const char *name : {"ai-consent-text", "ai-consent-unencrypted", "ai-consent-policy"}) {
                    QWidget *widget = host.find(QString::fromLatin1(name));
                    // Which texts a card has depends on its need; the images card, for one, has no
                    // policy link. An absent or hidden text is therefore skipped and does not
                    // count as a failure.
                    if (!widget || !widget->isVisibleTo(host.window()))
                        continue;
                    EXPECT_GE(contrastOf(image, host.window(), widget, ui::NamedColor::VWarningSoft), 4.5)
                        << card.name << " " << width << " " << name;
                }
            }
        }
    }
    applyScheme(ui::ColorScheme::Light);
}

TEST(PanelPartsScreenshots, ThePasteSheetReadsAtFourAndAHalfToOne)
{
    QWidget presenter;
    presenter.resize(600, 600);
    presenter.show();
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        auto *sheet = new ai::panel::PasteCodeSheet(&presenter);
        // open() returns at once, where exec() would block until the sheet is closed and leave no
        // chance to fill and grab it.
        sheet->open();
        sheet->editor()->setPlainText(u"Error in lm(y ~ x) : object 'y' not found\n  Calls: lm -> eval"_qs);
        sheet->findChild<QCheckBox *>(u"ai-paste-is-error"_qs)->setChecked(true);
        settle();
        const QImage image = sheet->grab().toImage();
        // The sheet chooses its own width, so there is no loop over the panel's widths and the
        // file name takes the width the sheet really has.
        EXPECT_TRUE(image.save(shotPath(u"paste-sheet"_qs, sheet->width(), scheme)));
        QWidget *footnote = sheet->findChild<QWidget *>(u"ai-paste-footnote"_qs);
        EXPECT_GE(contrastOf(image, sheet, footnote, ui::NamedColor::VCanvas), 4.5);
        sheet->reject();
        // Lets the events of closing run their course before the next scheme is applied and a new
        // sheet opens on the same presenter.
        settle();
    }
    applyScheme(ui::ColorScheme::Light);
}

TEST(PanelPartsScreenshots, DeckSummaryCardsReadAtFourAndAHalfToOne)
{
    using State = ai::panel::DeckSummaryJob::State;
    const QString coverage = QStringLiteral("Coverage: 48 pages selected \u00b7 31 summarised \u00b7 2 read by OCR "
                                            "\u00b7 3 no readable content (p. 4, 7, 19)");
    const struct
    {
        const char *name;
        ai::panel::DeckSummaryJob job;
        QString phase;
        bool running;
    } cards[] = {
        {"deck-card-running", deckJob(State::running, 5, 2, true, coverage),
            QStringLiteral("Reading pages \u2014 batch 3 of 5"), true},
        {"deck-card-paused", deckJob(State::paused, 5, 2, true, coverage), QString(), false},
        {"deck-card-partial", deckJob(State::partial, 5, 4, true, coverage), QStringLiteral("Partial summary"), false},
    };
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        applyScheme(scheme);
        for (const auto &card : cards) {
            for (const int width : {360, 440}) {
                // Declared before the host on purpose. Locals are destroyed in reverse order, so
                // the host and the card inside it are gone before the summaries the card was
                // given.
                HeldDeckSummaries summaries;
                summaries.heldJob = card.job;
                summaries.heldPhase = card.phase;
                summaries.running = card.running;
                Host host(new ai::panel::DeckSummaryCard(summaries, nullptr), width, ui::NamedColor::VCanvas);
                const QImage image = host.window()->grab().toImage();
                EXPECT_TRUE(image.save(shotPath(QString::fromLatin1(card.name), width, scheme)));
                for (const char *name : {"ai-deck-card-title", "ai-deck-coverage", "ai-deck-cost"}) {
                    QWidget *widget = host.find(QString::fromLatin1(name));
                    if (!widget || !widget->isVisibleTo(host.window()))
                        continue;
                    // The card paints its own VSurface fill on the canvas-coloured window, so that
                    // is the colour to compare with.
                    EXPECT_GE(contrastOf(image, host.window(), widget, ui::NamedColor::VSurface), 4.5)
                        << card.name << " " << width << " " << name;
                }
            }
        }
    }
    applyScheme(ui::ColorScheme::Light);
}

TEST(PanelPartsScreenshots, ThePageRangeSheetReadsAtFourAndAHalfToOne)
{
    QWidget presenter;
    presenter.resize(600, 600);
    presenter.show();
    catalogue::LernitComponent component;
    component.id = 7;
    component.type = QStringLiteral("pdf");
    study::AIStudyContext study(study::ComponentStudyContext {}, component);
    // The range 10 to 14 given to each sheet lies well within these 48 pages.
    study.setPageCount(48);
    // Both answers to whether sending is possible are pictured, each under its own file name, so
    // the second round does not replace the pictures of the first.
    for (const bool canSend : {true, false}) {
        for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
            applyScheme(scheme);
            auto *sheet = new ai::panel::PageRangeSheet(10, 14, &study, &presenter);
            sheet->setCanSend(canSend);
            sheet->open();
            settle();
            const QImage image = sheet->grab().toImage();
            EXPECT_TRUE(image.save(
                shotPath(canSend ? u"range-sheet"_qs : u"range-sheet-cannot-send"_qs, sheet->width(), scheme)));
            for (const char *name : {"ai-range-footnote", "ai-range-from-label", "ai-range-to-label"}) {
                QWidget *widget = sheet->findChild<QWidget *>(QString::fromLatin1(name));
                // The footnote stands on the sheet's canvas, the two labels on a surface-coloured
                // part. qstrcmp compares the characters; == on two char pointers would compare
                // addresses.
                const ui::NamedColor fill
                    = qstrcmp(name, "ai-range-footnote") == 0 ? ui::NamedColor::VCanvas : ui::NamedColor::VSurface;
                EXPECT_GE(contrastOf(image, sheet, widget, fill), 4.5) << name;
            }
            sheet->reject();
            settle();
        }
    }
    applyScheme(ui::ColorScheme::Light);
}
