#pragma once

// CodeBlockView: fenced code of an answer: a header with the language (or "Code") and a "Copy"
// button (read as "Copy code"; it turns to "Copied"), a divider, and the code in monospaced type,
// selectable, not wrapped, scrolling sideways. Muted rounded background with a one-point border.
//
// Thread: GUI thread.

#include <QWidget>

class QLabel;

namespace rendering {

class CopyButton;
class MathTextView;

class CodeBlockView : public QWidget
{
    Q_OBJECT
public:
    CodeBlockView(const QString &language, const QString &code, QWidget *parent = nullptr);

    QString code() const { return m_code; }
    QString languageLabel() const;
    CopyButton *copyButton() const { return m_copy; }
    MathTextView *codeView() const { return m_view; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColors();

    QString m_code;
    QLabel *m_language = nullptr;
    CopyButton *m_copy = nullptr;
    MathTextView *m_view = nullptr;
};

} // namespace rendering
