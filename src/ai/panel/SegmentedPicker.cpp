#include "ai/panel/SegmentedPicker.h"

#include "ui/views/PushButton.h"

#include <QBoxLayout>
#include <QButtonGroup>

namespace ai::panel {

SegmentedPicker::SegmentedPicker(const QString &title, const QStringList &options, const QFont &font, QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    setAccessibleName(title);
    setFont(font);
    m_group->setExclusive(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int index = 0; index < options.size(); ++index) {
        auto *button = new ui::PushButton(options[index], this);
        button->setObjectName(QStringLiteral("option-") + QString::number(index));
        button->setCheckable(true);
        button->setFont(font);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(button, index);
        row->addWidget(button, 1);
    }
    if (!options.isEmpty())
        m_group->button(0)->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) { Q_EMIT chosen(index); });
}

int SegmentedPicker::current() const
{
    return m_group->checkedId();
}

void SegmentedPicker::setCurrent(int index)
{
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
}

void SegmentedPicker::setOptions(const QStringList &options)
{
    const QList<QAbstractButton *> buttons = m_group->buttons();
    for (int index = 0; index < buttons.size() && index < options.size(); ++index) {
        buttons[index]->setText(options[index]);
        buttons[index]->setAccessibleName(options[index]);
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
