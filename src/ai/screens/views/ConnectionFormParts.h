#pragma once

// The building blocks the connection form's sections share: a grouped section (an optional header
// over a rounded card, an optional footer under it), the theme's rounded fonts the form uses, and
// writers that touch a control only when what it shows differs, so a redraw after every keystroke
// keeps the cursor, the selection and an open picker where they are.
// Thread: GUI thread.

#include "ui/NamedColor.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace ui {
class ClampedText;
}

namespace ai::screens::form_parts {

QFont headline();
QFont footnote();
QFont caption();

// A plain text (never markup) in a theme font and colour, wrapped.
ui::ClampedText *note(const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent);

// A one-line field for names, URLs and ids: no automatic capitals, no predictions.
QLineEdit *plainField(const QString &name, QWidget *parent);

struct Section
{
    QWidget *widget = nullptr;
    QVBoxLayout *content = nullptr; // inside the card
    QFormLayout *rows = nullptr; // the card's first block: labelled rows
    ui::ClampedText *header = nullptr;
    ui::ClampedText *footer = nullptr;
};
// A header or footer left empty is hidden; setFooter changes it later.
Section makeSection(const QString &header, const QString &footer, QWidget *parent);
void setFooter(Section &section, const QString &footer);

struct Choice
{
    QString label;
    QVariant value;
    bool operator==(const Choice &) const = default;
};
// Rebuilds the items only when they changed and selects `current` (the first item when no item
// holds it), without emitting the picker's signals.
void setChoices(QComboBox *picker, const QList<Choice> &choices, const QVariant &current);
void setTextIfDifferent(QLineEdit *field, const QString &text);
void setCheckedQuietly(QAbstractButton *button, bool checked);
void setVisibleIfDifferent(QWidget *widget, bool visible);

} // namespace ai::screens::form_parts
