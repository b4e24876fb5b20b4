/*
 * Checks that the names of extraction methods and qualities turn back into the value they came
 * from, and that a name in the wrong case or an empty one gives no value.
 */
#include "ai/grounding/ExtractionMethod.h"
#include "ai/grounding/ExtractionQuality.h"

#include <gtest/gtest.h>

using namespace ai::grounding;

TEST(ExtractionNamesTest, NamesRoundTripAndOtherCasesAreRefused)
{
    for (auto method : {ExtractionMethod::TextLayer, ExtractionMethod::Ocr, ExtractionMethod::UserProvided,
             ExtractionMethod::Catalogue, ExtractionMethod::Image})
        EXPECT_EQ(extractionMethodFromName(extractionMethodName(method)), method);
    for (auto quality : {ExtractionQuality::Good, ExtractionQuality::Sparse, ExtractionQuality::Empty})
        EXPECT_EQ(extractionQualityFromName(extractionQualityName(quality)), quality);

    // A round trip passes with whatever spelling both directions share, so one literal pins the
    // actual name.
    EXPECT_EQ(extractionMethodName(ExtractionMethod::TextLayer), QStringLiteral("textLayer"));
    EXPECT_EQ(extractionMethodFromName(QStringLiteral("OCR")), std::nullopt);
    EXPECT_EQ(extractionMethodFromName(QStringLiteral("textlayer")), std::nullopt);
    EXPECT_EQ(extractionQualityFromName(QStringLiteral("Good")), std::nullopt);
    EXPECT_EQ(extractionQualityFromName(QString()), std::nullopt);
}
