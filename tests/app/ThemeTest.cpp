/*
 * Checks fixed expectations for the theme's fonts, colours, gradient and palette, then for
 * rendered images and symbol icons. The theme tests call static functions with an explicit scheme
 * or style, so they need no setup and can run in any order. Contrast is measured on pairs of named
 * colours, while the gradient and palette tests compare results with those same names rather than
 * with literal colours. The image tests share a draw counter and a store of drawings that outlive
 * a single test, so there the order of requests matters.
 */
#include "support/Contrast.h"
#include "ui/NamedColor.h"
#include "ui/RenderedAssetImage.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace ui;

namespace {


} // namespace

TEST(VarnelTheme, FontSizesAreFixedPerStyleWithHeadlineSemibold)
{
    struct Case
    {
        // An empty weight asks for the style's own default; a set one must override it.
        TextStyle style;
        std::optional<QFont::Weight> weight;
        int pixels;
        QFont::Weight expectedWeight;
    };
    // Headline appears twice to cover both paths: with no weight it gives DemiBold, and with Bold
    // passed in it gives Bold, still at 17 pixels. ExtraLargeTitle is expected at 17, the same as
    // Body, and not above LargeTitle's 34.
    const Case cases[] = {
        {TextStyle::LargeTitle, {}, 34, QFont::Normal},
        {TextStyle::Title, {}, 28, QFont::Normal},
        {TextStyle::Title2, {}, 24, QFont::Normal},
        {TextStyle::Title3, {}, 20, QFont::Normal},
        {TextStyle::Headline, {}, 17, QFont::DemiBold},
        {TextStyle::Headline, QFont::Bold, 17, QFont::Bold},
        {TextStyle::Subheadline, {}, 15, QFont::Normal},
        {TextStyle::Body, {}, 17, QFont::Normal},
        {TextStyle::Callout, {}, 16, QFont::Normal},
        {TextStyle::Footnote, {}, 14, QFont::Normal},
        {TextStyle::Caption, {}, 13, QFont::Normal},
        {TextStyle::Caption2, {}, 12, QFont::Normal},
        {TextStyle::ExtraLargeTitle, {}, 17, QFont::Normal},
    };
    for (const Case &c : cases) {
        const QFont font = VarnelTheme::font(c.style, FontDesign::Rounded, c.weight);
        // The style's number is printed on failure because the loop gives every row the same
        // source line.
        EXPECT_EQ(font.pixelSize(), c.pixels) << int(c.style);
        EXPECT_EQ(font.weight(), c.expectedWeight) << int(c.style);
    }
    // Changing the design must not change the size: Body is 17 pixels in Monospaced as in Rounded.
    EXPECT_EQ(VarnelTheme::font(TextStyle::Body, FontDesign::Monospaced).pixelSize(), 17);
}

TEST(VarnelTheme, TextStaysReadableOnItsBackgroundsInBothSchemes)
{
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        const auto c = [scheme](NamedColor name) { return VarnelTheme::color(name, scheme); };
        // Each text colour must pass on both backgrounds in both schemes, so a change to VCanvas
        // or VSurface can fail several checks at once.
        for (const NamedColor background : {NamedColor::VCanvas, NamedColor::VSurface}) {
            EXPECT_GE(test::contrastRatio(c(NamedColor::VInk), c(background)), 7.0) << int(scheme);
            EXPECT_GE(test::contrastRatio(c(NamedColor::VInkSecondary), c(background)), 4.5) << int(scheme);
            EXPECT_GE(test::contrastRatio(c(NamedColor::VAccentText), c(background)), 4.5) << int(scheme);
            // Error text such as the account sheet's "Sign Out".
            EXPECT_GE(test::contrastRatio(c(NamedColor::VCoral), c(background)), 4.5) << int(scheme);
            // Success marks in text: "Completed", "Enrolled", a passed certificate's title.
            EXPECT_GE(test::contrastRatio(c(NamedColor::VSuccess), c(background)), 4.5) << int(scheme);
        }
        // VInkTertiary is held only to 3.0, and only on VCanvas. Text that needs 4.5 has the
        // separate VInkTertiaryText, checked below on five fills.
        EXPECT_GE(test::contrastRatio(c(NamedColor::VInkTertiary), c(NamedColor::VCanvas)), 3.0) << int(scheme);
        // Small print in text: on every fill it is drawn on.
        for (const NamedColor background : {NamedColor::VCanvas, NamedColor::VSurface, NamedColor::VSurfaceMuted,
                 NamedColor::VAccentSoft, NamedColor::VWarningSoft}) {
            EXPECT_GE(test::contrastRatio(c(NamedColor::VInkTertiaryText), c(background)), 4.5) << int(scheme);
        }
        // VNavy and VDeepNavy are also the first two stops of the brand gradient. The third,
        // VAccent, is not paired with the VOnBrand colours here.
        EXPECT_GE(test::contrastRatio(c(NamedColor::VOnBrand), c(NamedColor::VNavy)), 4.5) << int(scheme);
        EXPECT_GE(test::contrastRatio(c(NamedColor::VOnBrand), c(NamedColor::VDeepNavy)), 4.5) << int(scheme);
        EXPECT_GE(test::contrastRatio(c(NamedColor::VOnBrandMuted), c(NamedColor::VNavy)), 4.5) << int(scheme);
        EXPECT_GE(test::contrastRatio(c(NamedColor::VOnBrandMuted), c(NamedColor::VDeepNavy)), 4.5) << int(scheme);
        EXPECT_GE(test::contrastRatio(c(NamedColor::VAccentText), c(NamedColor::VAccentSoft)), 4.5) << int(scheme);
        EXPECT_GE(test::contrastRatio(c(NamedColor::VWarningText), c(NamedColor::VWarningSoft)), 4.5) << int(scheme);
        EXPECT_GE(test::contrastRatio(c(NamedColor::VSuccess), c(NamedColor::VSuccessSoft)), 4.5) << int(scheme);
        EXPECT_GE(test::contrastRatio(c(NamedColor::VInk), c(NamedColor::VSurfaceMuted)), 7.0) << int(scheme);
    }
    // The two schemes really differ where it matters.
    EXPECT_NE(VarnelTheme::color(NamedColor::VCanvas, ColorScheme::Light),
        VarnelTheme::color(NamedColor::VCanvas, ColorScheme::Dark));
}

TEST(VarnelTheme, BrandGradientRunsDeepNavyNavyAccentCornerToCorner)
{
    const QLinearGradient gradient = VarnelTheme::brandGradient(ColorScheme::Light);
    // In ObjectMode, coordinates are fractions of the painted shape's bounding box, so (0, 0) to
    // (1, 1) runs from top left to bottom right at any size.
    EXPECT_EQ(gradient.coordinateMode(), QGradient::ObjectMode);
    EXPECT_EQ(gradient.start(), QPointF(0, 0));
    EXPECT_EQ(gradient.finalStop(), QPointF(1, 1));
    const QGradientStops stops = gradient.stops();
    // Must stop the test on a wrong count, since the lines below index three stops.
    ASSERT_EQ(stops.size(), 3);
    EXPECT_EQ(stops[0], QGradientStop(0.0, VarnelTheme::color(NamedColor::VDeepNavy, ColorScheme::Light)));
    EXPECT_EQ(stops[1], QGradientStop(0.5, VarnelTheme::color(NamedColor::VNavy, ColorScheme::Light)));
    EXPECT_EQ(stops[2], QGradientStop(1.0, VarnelTheme::color(NamedColor::VAccent, ColorScheme::Light)));
}

TEST(VarnelTheme, PaletteUsesTheSchemeColours)
{
    const QPalette dark = VarnelTheme::palette(ColorScheme::Dark);
    EXPECT_EQ(dark.color(QPalette::Window), VarnelTheme::color(NamedColor::VCanvas, ColorScheme::Dark));
    EXPECT_EQ(dark.color(QPalette::WindowText), VarnelTheme::color(NamedColor::VInk, ColorScheme::Dark));
    EXPECT_EQ(dark.color(QPalette::Link), VarnelTheme::color(NamedColor::VAccentText, ColorScheme::Dark));
}

TEST(RenderedAssetImage, KeyWritesShortestDecimalsWithAFractionDigit)
{
    // Whole numbers keep one fraction digit, so 44 is written as 44.0.
    EXPECT_EQ(renderedAssetCacheKey(QStringLiteral("VarnelMark"), 44, 34), QStringLiteral("VarnelMark-44.0x34.0"));
    // The product 88 * 1.35 is not exactly 118.8 as a double. The key keeps the digits needed to
    // read back the same value, so rounding them would change the key.
    EXPECT_EQ(renderedAssetCacheKey(QStringLiteral("VarnelWordmark"), 88 * 1.35, 36),
        QStringLiteral("VarnelWordmark-118.80000000000001x36.0"));
    EXPECT_EQ(renderedAssetCacheKey(QStringLiteral("A"), 0.1, 2.5), QStringLiteral("A-0.1x2.5"));
}

TEST(RenderedAssetImage, FitsTheBoxOnceAndReusesTheDrawing)
{
    // Only differences from this starting count are compared, so drawings made by earlier tests do
    // no harm. The first request below must still be the first in this process for VarnelMark at
    // 44 x 34, or nothing new would be drawn.
    const int before = renderedAssetDrawCount();
    const std::optional<QImage> first = renderedAssetImage(QStringLiteral("VarnelMark"), 44, 34);
    ASSERT_TRUE(first.has_value());
    // The 88 x 68 mark scaled by 0.5.
    EXPECT_EQ(QSizeF(first->size()) / first->devicePixelRatio(), QSizeF(44, 34));
    EXPECT_EQ(renderedAssetDrawCount(), before + 1);
    const std::optional<QImage> second = renderedAssetImage(QStringLiteral("VarnelMark"), 44, 34);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(renderedAssetDrawCount(), before + 1);
    // Equal QImage cache keys show that both results share the same pixel data, which equal sizes
    // alone would not prove.
    EXPECT_EQ(second->cacheKey(), first->cacheKey());

    // A box of another shape keeps the aspect ratio: 100 x 34 gives 44 x 34.
    const std::optional<QImage> wide = renderedAssetImage(QStringLiteral("VarnelMark"), 100, 34);
    ASSERT_TRUE(wide.has_value());
    // The smaller ratio decides: 100 / 88 is about 1.14 but 34 / 68 is 0.5, giving 88 * 0.5 = 44
    // by 34. Dividing by the device pixel ratio turns stored pixels into logical size.
    EXPECT_EQ(QSizeF(wide->size()) / wide->devicePixelRatio(), QSizeF(44, 34));
}

TEST(RenderedAssetImage, MissingAssetOrEmptyBoxGivesNone)
{
    EXPECT_FALSE(renderedAssetImage(QStringLiteral("NoSuchMark"), 44, 34).has_value());
    EXPECT_FALSE(renderedAssetImage(QStringLiteral("VarnelMark"), 0, 34).has_value());
}

TEST(SymbolTable, EverySymbolTheScreensNameHasAnIcon)
{
    // This list is kept by hand, so a new symbol name used by a screen has to be added here to be
    // covered.
    const char *names[] = {"house.fill", "graduationcap.fill", "square.grid.2x2", "books.vertical.fill",
        "tray.full.fill", "person.crop.circle", "person.crop.circle.fill", "doc.fill", "play.rectangle.fill",
        "info.circle.fill", "exclamationmark.triangle.fill", "wifi.exclamationmark", "lock.fill",
        "arrow.right.circle.fill", "arrow.down.circle.fill", "pencil.and.scribble", "iphone.and.arrow.forward",
        "chart.xyaxis.line", "circle.lefthalf.filled", "sun.max", "moon", "checkmark.seal.fill", "xmark.circle.fill",
        "chevron.right", "magnifyingglass", "square.and.arrow.up"};
    for (const char *name : names)
        EXPECT_FALSE(symbolResourcePath(QLatin1String(name)).isEmpty()) << name;
    // Goes through the table's own names, which also covers entries absent from the list above,
    // and checks that each path exists and can be drawn.
    for (const QString &name : knownSymbolNames()) {
        EXPECT_TRUE(QFile::exists(symbolResourcePath(name))) << name.toStdString();
        const QImage image = symbolImage(name, 20, Qt::red, 2.0);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        // Size times scale gives the pixels: 20 * 2.0 = 40 on each side.
        EXPECT_EQ(image.size(), QSize(40, 40));
    }
}

TEST(SymbolTable, DrawsInTheRequestedColourAndRefusesUnknownNames)
{
    const QImage image = symbolImage(QStringLiteral("house.fill"), 32, QColor(10, 200, 30));
    int tinted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only fully opaque pixels are compared. Partly transparent edge pixels can lose
            // colour precision when alpha is multiplied in, so an exact match would be unreliable
            // there.
            if (pixel.alpha() == 255) {
                EXPECT_EQ(pixel, QColor(10, 200, 30));
                ++tinted;
            }
        }
    }
    // Without this count, a blank image would pass, because the loop would compare nothing.
    EXPECT_GT(tinted, 100);
    EXPECT_TRUE(symbolImage(QStringLiteral("no.such.symbol"), 32, Qt::red).isNull());
    // Lookup is case-sensitive: house.fill is known, House.Fill gives an empty path.
    EXPECT_TRUE(symbolResourcePath(QStringLiteral("House.Fill")).isEmpty());
}
