#pragma once

// The formula palette's fixed lists: five groups of LaTeX snippets. A snippet marks where the caret
// goes with its first "|" (the inserter removes every "|").
//
// Thread: any. Constant data.

#include <QList>
#include <QString>

#include <optional>

namespace rendering {

enum class FormulaPaletteGroup { Structure, Greek, Relations, Operators, Statistics };

struct FormulaPaletteItem
{
    QString label;
    QString snippet;

    QString id() const { return label + snippet; }
    // "Insert " and the snippet without its caret marks.
    QString accessibleName() const;
    friend bool operator==(const FormulaPaletteItem &, const FormulaPaletteItem &) = default;
};

namespace FormulaPaletteItems {

// The groups in the order of the group picker.
const QList<FormulaPaletteGroup> &groups();
QString rawValue(FormulaPaletteGroup group);
std::optional<FormulaPaletteGroup> groupFromRawValue(const QString &rawValue);
const QList<FormulaPaletteItem> &items(FormulaPaletteGroup group);

// The button that inserts a pair of inline delimiters.
QString delimiterLabel();
QString delimiterSnippet();
QString delimiterAccessibleName();
QString groupPickerTitle();

} // namespace FormulaPaletteItems

} // namespace rendering
