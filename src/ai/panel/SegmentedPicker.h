#pragma once

// SegmentedPicker: a row of mutually exclusive options, one of them chosen, drawn as the house
// segmented control (ui::SegmentedControl), the row read as a group under the picker's title. Tab
// reaches the options; Left and Right walk them; Space or Return chooses the focused one.
// Thread: GUI thread. Signals: chosen(index) when the learner picks another option (not when the
// program sets it).

#include <QStringList>
#include <QWidget>

class QButtonGroup;

namespace ai::panel {

class SegmentedPicker : public QWidget
{
    Q_OBJECT
public:
    SegmentedPicker(const QString &title, const QStringList &options, const QFont &font, QWidget *parent = nullptr);

    int current() const;
    void setCurrent(int index);
    void setOptions(const QStringList &options);
    QStringList options() const;

Q_SIGNALS:
    void chosen(int index);

private:
    QButtonGroup *m_group = nullptr;
};

} // namespace ai::panel
