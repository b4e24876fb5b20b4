#pragma once

// NoticeRow: a notice of the conversation (a change of destination, for example) as one centred
// caption line between two rules that share the width the text leaves.
// Identifier: "ai-notice" (its text "ai-notice-text"). Thread: GUI thread.

#include <QWidget>

namespace ui {
class ClampedText;
}

namespace ai::panel {

class NoticeRow : public QWidget
{
    Q_OBJECT
public:
    explicit NoticeRow(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

private:
    ui::ClampedText *m_text;
};

} // namespace ai::panel
