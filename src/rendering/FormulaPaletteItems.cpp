/*
 * Supplies the palette's symbols, group names and labels from constant tables. A caller goes from
 * the group list to a group's items, and each item pairs the label shown with the LaTeX to insert.
 * The lists are function-local statics, so they are built on first use and the references handed
 * out stay valid while the program runs.
 */
#include "rendering/FormulaPaletteItems.h"

#include <QCoreApplication>

namespace rendering {

// Works on a copy, since `remove` changes the string it is called on and the snippet must keep its
// marks. The fraction item reads "Insert \frac{}{}".
QString FormulaPaletteItem::accessibleName() const
{
    return QCoreApplication::translate("FormulaPalette", "Insert ") + QString(snippet).remove(u'|');
}

namespace FormulaPaletteItems {

// `groupFromRawValue` searches this list too, so a new group has to be added here to be found by
// name.
const QList<FormulaPaletteGroup> &groups()
{
    static const QList<FormulaPaletteGroup> all {FormulaPaletteGroup::Structure, FormulaPaletteGroup::Greek,
        FormulaPaletteGroup::Relations, FormulaPaletteGroup::Operators, FormulaPaletteGroup::Statistics};
    return all;
}

// These names are untranslated and `groupFromRawValue` compares against them, so changing one
// stops the earlier spelling from being recognised.
QString rawValue(FormulaPaletteGroup group)
{
    switch (group) {
    case FormulaPaletteGroup::Structure:
        return QStringLiteral("Structure");
    case FormulaPaletteGroup::Greek:
        return QStringLiteral("Greek");
    case FormulaPaletteGroup::Relations:
        return QStringLiteral("Relations");
    case FormulaPaletteGroup::Operators:
        return QStringLiteral("Operators");
    case FormulaPaletteGroup::Statistics:
        return QStringLiteral("Statistics");
    }
    // Reached for a value outside the enumerators. With no `default` in the switch, compilers can
    // warn when a new group is not handled.
    return {};
}

// The inverse of `rawValue`. The match is exact and case-sensitive, so "greek" gives no group.
std::optional<FormulaPaletteGroup> groupFromRawValue(const QString &value)
{
    for (FormulaPaletteGroup group : groups()) {
        if (rawValue(group) == value)
            return group;
    }
    return std::nullopt;
}

// All five lists are built on the first call, whichever group is asked for. C++ makes the
// initialisation of such statics thread-safe.
const QList<FormulaPaletteItem> &items(FormulaPaletteGroup group)
{
    // The mark sits in the first part to fill in. A fraction puts the caret in the numerator and
    // leaves the denominator's braces empty for later.
    static const QList<FormulaPaletteItem> structure {
        {QStringLiteral("x\u00B2"), QStringLiteral("^{|}")},
        {QStringLiteral("x\u1D62"), QStringLiteral("_{|}")},
        {QStringLiteral("a\u2044b"), QStringLiteral("\\frac{|}{}")},
        {QStringLiteral("\u221A"), QStringLiteral("\\sqrt{|}")},
        {QStringLiteral("x\u0302"), QStringLiteral("\\hat{|}")},
        {QStringLiteral("x\u0304"), QStringLiteral("\\bar{|}")},
        {QStringLiteral("( )"), QStringLiteral("(|)")},
        {QStringLiteral("text"), QStringLiteral("\\text{|}")},
    };
    // Complete commands with nothing to fill in, so none carries a caret mark.
    static const QList<FormulaPaletteItem> greek {
        {QStringLiteral("\u03B1"), QStringLiteral("\\alpha")},
        {QStringLiteral("\u03B2"), QStringLiteral("\\beta")},
        {QStringLiteral("\u03B3"), QStringLiteral("\\gamma")},
        {QStringLiteral("\u03B4"), QStringLiteral("\\delta")},
        {QStringLiteral("\u03B5"), QStringLiteral("\\varepsilon")},
        {QStringLiteral("\u03B8"), QStringLiteral("\\theta")},
        {QStringLiteral("\u03BB"), QStringLiteral("\\lambda")},
        {QStringLiteral("\u03BC"), QStringLiteral("\\mu")},
        {QStringLiteral("\u03C3"), QStringLiteral("\\sigma")},
        {QStringLiteral("\u03C1"), QStringLiteral("\\rho")},
        {QStringLiteral("\u03C6"), QStringLiteral("\\phi")},
        {QStringLiteral("\u03A3"), QStringLiteral("\\Sigma")},
        {QStringLiteral("\u03A9"), QStringLiteral("\\Omega")},
    };
    static const QList<FormulaPaletteItem> relations {
        {QStringLiteral("\u2264"), QStringLiteral("\\leq")},
        {QStringLiteral("\u2265"), QStringLiteral("\\geq")},
        {QStringLiteral("\u2260"), QStringLiteral("\\neq")},
        {QStringLiteral("\u2248"), QStringLiteral("\\approx")},
        {QStringLiteral("\u223C"), QStringLiteral("\\sim")},
        {QStringLiteral("\u2192"), QStringLiteral("\\to")},
        {QStringLiteral("\u2208"), QStringLiteral("\\in")},
        {QStringLiteral("\u221D"), QStringLiteral("\\propto")},
    };
    // The sum, product and integral come with both limits and put the caret in the lower one. The
    // others are complete commands.
    static const QList<FormulaPaletteItem> operators {
        {QStringLiteral("\u00D7"), QStringLiteral("\\times")},
        {QStringLiteral("\u00B1"), QStringLiteral("\\pm")},
        {QStringLiteral("\u00B7"), QStringLiteral("\\cdot")},
        {QStringLiteral("\u2211"), QStringLiteral("\\sum_{|}^{}")},
        {QStringLiteral("\u220F"), QStringLiteral("\\prod_{|}^{}")},
        {QStringLiteral("\u222B"), QStringLiteral("\\int_{|}^{}")},
        {QStringLiteral("\u2202"), QStringLiteral("\\partial")},
        {QStringLiteral("\u221E"), QStringLiteral("\\infty")},
    };
    // Mixes finished expressions with ones that have an argument to fill, such as the covariance
    // with its caret before the comma. The barred x label also appears in the structure list with
    // a different snippet, so a label alone does not identify an item.
    static const QList<FormulaPaletteItem> statistics {
        {QStringLiteral("\u03B2\u0302"), QStringLiteral("\\hat{\\beta}")},
        {QStringLiteral("\u03C3\u00B2"), QStringLiteral("\\sigma^{2}")},
        {QStringLiteral("E[\u00B7]"), QStringLiteral("\\mathbb{E}[|]")},
        {QStringLiteral("Var"), QStringLiteral("\\text{Var}(|)")},
        {QStringLiteral("Cov"), QStringLiteral("\\text{Cov}(|,)")},
        {QStringLiteral("x\u0304"), QStringLiteral("\\bar{x}")},
        {QStringLiteral("\u211D"), QStringLiteral("\\mathbb{R}")},
        {QStringLiteral("\u223CN"), QStringLiteral("\\sim N(|,\\sigma^{2})")},
    };
    switch (group) {
    case FormulaPaletteGroup::Structure:
        return structure;
    case FormulaPaletteGroup::Greek:
        return greek;
    case FormulaPaletteGroup::Relations:
        return relations;
    case FormulaPaletteGroup::Operators:
        return operators;
    case FormulaPaletteGroup::Statistics:
        return statistics;
    }
    // The function returns a reference, so a value outside the enumerators still needs an existing
    // list to refer to.
    return structure;
}

QString delimiterLabel()
{
    return QStringLiteral("$\u2026$");
}

// The caret lands between the two dollars, ready for the formula.
QString delimiterSnippet()
{
    return QStringLiteral("$|$");
}

// Uses the same translation context as the item names, so the palette's strings stay together for
// translators.
QString delimiterAccessibleName()
{
    return QCoreApplication::translate("FormulaPalette", "Insert inline formula delimiters");
}

QString groupPickerTitle()
{
    return QCoreApplication::translate("FormulaPalette", "Symbol group");
}

} // namespace FormulaPaletteItems

} // namespace rendering
