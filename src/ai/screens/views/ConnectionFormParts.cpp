/*
 * Shared building blocks for the form's sections: fonts, labels, fields, the card layout, and
 * setters that bring a widget in line with a value. A section calls makeSection once, adds its own
 * widgets to the returned rows and content, and later uses the setters on each refresh. The
 * setters compare first and touch the widget only on a difference, so refreshing an unchanged form
 * is cheap and does not disturb the user.
 */
#include "ConnectionFormParts.h"

#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/RoundedSurface.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>

namespace ai::screens::form_parts {

QFont headline()
{
    return ui::VarnelTheme::font(ui::TextStyle::Headline, ui::FontDesign::Rounded);
}

QFont footnote()
{
    return ui::VarnelTheme::font(ui::TextStyle::Footnote, ui::FontDesign::Rounded);
}

QFont caption()
{
    return ui::VarnelTheme::font(ui::TextStyle::Caption, ui::FontDesign::Rounded);
}

// Empty text gives a hidden label that takes no space in the layout. Setting text later does not
// reveal it; the caller has to do that.
ui::ClampedText *note(const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent)
{
    auto *label = new ui::ClampedText(text, parent);
    label->setFont(font);
    label->setColor(color);
    label->setVisible(!text.isEmpty());
    return label;
}

// For ids and addresses, where a capital letter or a word put in by the keyboard would change the
// meaning.
QLineEdit *plainField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    return field;
}

// The widgets belong to the parent's tree and Section just points at them. The form rows are the
// first item in content, so whatever a caller adds to content lands below all rows, even those
// added later.
Section makeSection(const QString &header, const QString &footer, QWidget *parent)
{
    Section section;
    section.widget = new QWidget(parent);
    auto *column = new QVBoxLayout(section.widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    section.header = note(header, footnote(), ui::NamedColor::VInkSecondary, section.widget);
    section.header->setRole(ui::ClampedText::Role::Heading);
    column->addWidget(section.header);

    auto *card = new ui::RoundedSurface(ui::NamedColor::VSurface, 12, section.widget);
    card->setBorder(ui::NamedColor::VControlBorder);
    section.content = new QVBoxLayout(card);
    section.content->setContentsMargins(14, 12, 14, 12);
    section.content->setSpacing(10);
    // Created without a parent; addLayout below hands it to the card's layout.
    section.rows = new QFormLayout;
    section.rows->setContentsMargins(0, 0, 0, 0);
    section.rows->setHorizontalSpacing(12);
    section.rows->setVerticalSpacing(10);
    // Narrow sheets put a long field under its label rather than squeezing both.
    section.rows->setRowWrapPolicy(QFormLayout::WrapLongRows);
    section.rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    section.rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    section.content->addLayout(section.rows);
    column->addWidget(card);

    section.footer = note(footer, caption(), ui::NamedColor::VInkSecondary, section.widget);
    column->addWidget(section.footer);
    return section;
}

void setFooter(Section &section, const QString &footer)
{
    if (section.footer->text() != footer)
        section.footer->setText(footer);
    setVisibleIfDifferent(section.footer, !footer.isEmpty());
}

void setChoices(QComboBox *picker, const QList<Choice> &choices, const QVariant &current)
{
    // Clearing, adding the first item and selecting can each change the current index, and none of
    // that is a user's choice.
    const QSignalBlocker quiet(picker);
    bool same = picker->count() == choices.size();
    // Order counts as well as content: the same choices in another order cause a rebuild.
    for (int i = 0; same && i < choices.size(); ++i)
        same = picker->itemText(i) == choices[i].label && picker->itemData(i) == choices[i].value;
    if (!same) {
        picker->clear();
        for (const Choice &choice : choices)
            picker->addItem(choice.label, choice.value);
    }
    const int index = picker->findData(current);
    // With values 1 and 2, a current value of 2 selects index 1, while 9 is not found and falls
    // back to index 0. An empty list gives -1.
    const int wanted = index >= 0 ? index : (choices.isEmpty() ? -1 : 0);
    if (picker->currentIndex() != wanted)
        picker->setCurrentIndex(wanted);
}

// setText moves the cursor to the end and clears the undo history, so writing back equal text
// would disrupt typing in the middle of a field.
void setTextIfDifferent(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

void setCheckedQuietly(QAbstractButton *button, bool checked)
{
    if (button->isChecked() == checked)
        return;
    // Blocks toggled so that the model is not told of a value it supplied. The box still repaints,
    // since that does not depend on its signals.
    const QSignalBlocker quiet(button);
    button->setChecked(checked);
}

// The flags are opposites, so equal values mean a change is due: hidden and wanted visible are
// both true, shown and wanted hidden are both false.
void setVisibleIfDifferent(QWidget *widget, bool visible)
{
    // isHidden is the widget's own flag, whatever its window shows.
    if (widget->isHidden() == visible)
        widget->setVisible(visible);
}

} // namespace ai::screens::form_parts
