// The formula palette's groups and items, exactly as listed.

#include "rendering/FormulaPaletteItems.h"

#include <gtest/gtest.h>

using namespace rendering;

namespace {

// The lists are compared whole, so a group that moves fails just like one that is renamed. The
// lookup by raw value is case-sensitive: "greek" finds no group.
TEST(FormulaPaletteItems, GroupsInPickerOrder)
{
    QStringList raw;
    for (FormulaPaletteGroup group : FormulaPaletteItems::groups())
        raw.append(FormulaPaletteItems::rawValue(group));
    EXPECT_EQ(raw, (QStringList {"Structure", "Greek", "Relations", "Operators", "Statistics"}));
    EXPECT_EQ(FormulaPaletteItems::groupFromRawValue(QStringLiteral("Greek")), FormulaPaletteGroup::Greek);
    EXPECT_FALSE(FormulaPaletteItems::groupFromRawValue(QStringLiteral("greek")));
}

// Turns a group into one string of label=snippet pairs, so that a changed label, snippet, order or
// count shows in a single comparison. Nothing is escaped: the item "( )" simply keeps its inner
// space.
QString joined(FormulaPaletteGroup group)
{
    QStringList parts;
    for (const FormulaPaletteItem &item : FormulaPaletteItems::items(group))
        parts.append(item.label + u'=' + item.snippet);
    return parts.join(u' ');
}

TEST(FormulaPaletteItems, TheFortyFiveItemsAndSnippets)
{
    EXPECT_EQ(joined(FormulaPaletteGroup::Structure),
        QStringLiteral("x\u00B2=^{|} x\u1D62=_{|} a\u2044b=\\frac{|}{} \u221A=\\sqrt{|} x\u0302=\\hat{|} "
                       "x\u0304=\\bar{|} ( )=(|) text=\\text{|}"));
    EXPECT_EQ(joined(FormulaPaletteGroup::Greek),
        QStringLiteral("\u03B1=\\alpha \u03B2=\\beta \u03B3=\\gamma \u03B4=\\delta \u03B5=\\varepsilon "
                       "\u03B8=\\theta \u03BB=\\lambda \u03BC=\\mu \u03C3=\\sigma \u03C1=\\rho \u03C6=\\phi "
                       "\u03A3=\\Sigma \u03A9=\\Omega"));
    EXPECT_EQ(joined(FormulaPaletteGroup::Relations),
        QStringLiteral("\u2264=\\leq \u2265=\\geq \u2260=\\neq \u2248=\\approx \u223C=\\sim \u2192=\\to "
                       "\u2208=\\in \u221D=\\propto"));
    EXPECT_EQ(joined(FormulaPaletteGroup::Operators),
        QStringLiteral("\u00D7=\\times \u00B1=\\pm \u00B7=\\cdot \u2211=\\sum_{|}^{} \u220F=\\prod_{|}^{} "
                       "\u222B=\\int_{|}^{} \u2202=\\partial \u221E=\\infty"));
    EXPECT_EQ(joined(FormulaPaletteGroup::Statistics),
        QStringLiteral("\u03B2\u0302=\\hat{\\beta} \u03C3\u00B2=\\sigma^{2} E[\u00B7]=\\mathbb{E}[|] "
                       "Var=\\text{Var}(|) Cov=\\text{Cov}(|,) x\u0304=\\bar{x} \u211D=\\mathbb{R} "
                       "\u223CN=\\sim N(|,\\sigma^{2})"));
    // Counted apart from the strings above: 8 in Structure, 13 in Greek and 8 in each of the other
    // three make 45.
    int total = 0;
    for (FormulaPaletteGroup group : FormulaPaletteItems::groups()) {
        total += int(FormulaPaletteItems::items(group).size());
        for (const FormulaPaletteItem &item : FormulaPaletteItems::items(group)) {
            // A snippet may do without the bar, as \alpha does, but must not have two.
            EXPECT_LE(item.snippet.count(u'|'), 1);
            // Labels may hold any Unicode, while snippets must stay plain ASCII.
            for (QChar c : item.snippet)
                EXPECT_LT(c.unicode(), 128);
        }
    }
    EXPECT_EQ(total, 45);
}

TEST(FormulaPaletteItems, LabelsAndIdentity)
{
    // Index 2 relies on the order of the Structure group, where the fraction comes third.
    const FormulaPaletteItem fraction = FormulaPaletteItems::items(FormulaPaletteGroup::Structure)[2];
    // The accessible name leaves out the bar of the snippet: \frac{|}{} is read as \frac{}{}.
    EXPECT_EQ(fraction.accessibleName(), QStringLiteral("Insert \\frac{}{}"));
    // The id joins label and snippet because a label alone is not unique: x̄ stands for \bar{|} in
    // Structure and for \bar{x} in Statistics.
    EXPECT_EQ(fraction.id(), QStringLiteral("a\u2044b\\frac{|}{}"));
    EXPECT_EQ(FormulaPaletteItems::delimiterLabel(), QStringLiteral("$\u2026$"));
    EXPECT_EQ(FormulaPaletteItems::delimiterSnippet(), QStringLiteral("$|$"));
    EXPECT_EQ(FormulaPaletteItems::delimiterAccessibleName(), QStringLiteral("Insert inline formula delimiters"));
    EXPECT_EQ(FormulaPaletteItems::groupPickerTitle(), QStringLiteral("Symbol group"));
}

} // namespace
