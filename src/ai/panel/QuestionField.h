#pragma once

// QuestionField: the composer's text field: plain text on a rounded surface with a 1-point border,
// 10 points of padding, growing with its content from one line to five and scrolling beyond.
// Return adds a line (nothing is sent from the keyboard); Tab and Shift+Tab move the focus on
// instead of typing a tab. The field itself is "ai-composer".
// Thread: GUI thread. Signals: textChanged() on every edit.

#include "ui/views/RoundedSurface.h"

class QPlainTextEdit;

namespace ai::panel {

class QuestionField : public ui::RoundedSurface
{
    Q_OBJECT
public:
    explicit QuestionField(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void setPlaceholder(const QString &placeholder);
    QPlainTextEdit *editor() const { return m_editor; }

Q_SIGNALS:
    void textChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitHeight();

    QPlainTextEdit *m_editor;
    int m_lines = 0;
};

} // namespace ai::panel
