/*
 * Wraps a segmented control in a small index-based interface. The exclusive button group is the
 * only state: an option's index serves as its button id, so reading, setting and reporting the
 * choice all go through the group.
 */
#include "ai/panel/SegmentedPicker.h"

#include "ui/views/SegmentedControl.h"

#include <QBoxLayout>
#include <QButtonGroup>

namespace ai::panel {

SegmentedPicker::SegmentedPicker(const QString &title, const QStringList &options, const QFont &font, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(title);
    setFont(font);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *control = new ui::SegmentedControl(ui::NamedColor::VSurfaceMuted, 10, this);
    m_group = control->group();
    m_group->setExclusive(true);
    for (int index = 0; index < options.size(); ++index) {
        // The index passed here is the id that current(), setCurrent() and chosen() work with.
        ui::SegmentButton *segment = control->addSegment(options[index], QString(), font, index);
        segment->setObjectName(QStringLiteral("option-") + QString::number(index));
        // A model's name can be long, and the panel may be narrow.
        segment->setMayShorten(true);
    }
    row->addWidget(control);
    if (!options.isEmpty())
        m_group->button(0)->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) { Q_EMIT chosen(index); });
}

int SegmentedPicker::current() const
{
    // Gives -1 when nothing is checked, as with an empty list of options.
    return m_group->checkedId();
}

void SegmentedPicker::setCurrent(int index)
{
    // An index without a button is ignored and the current choice stays.
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
}

void SegmentedPicker::setOptions(const QStringList &options)
{
    const QList<QAbstractButton *> buttons = m_group->buttons();
    // Only relabels existing segments, so the choice is kept. With 3 segments and 2 texts, the
    // third keeps its old label; surplus texts are dropped.
    for (int index = 0; index < buttons.size() && index < options.size(); ++index) {
        buttons[index]->setText(options[index]);
        buttons[index]->setAccessibleName(options[index]);
        buttons[index]->updateGeometry();
    }
}

QStringList SegmentedPicker::options() const
{
    QStringList list;
    for (QAbstractButton *button : m_group->buttons())
        list.append(button->text());
    return list;
}

} // namespace ai::panel
