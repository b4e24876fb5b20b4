#pragma once

// VerificationCodeLabel: a certificate's verification code in a monospaced font, broken anywhere
// over at most two lines and cut in the middle when longer, so its beginning and its end stay
// visible. The code can be selected; copying (Ctrl+C or the context menu) always copies the whole
// code as stored, never the shortened form.
// Thread: GUI thread.

#include <QLabel>

namespace screens {

class VerificationCodeLabel : public QLabel
{
    Q_OBJECT
public:
    explicit VerificationCodeLabel(const QString &code, QWidget *parent = nullptr);

    const QString &code() const { return m_code; }
    // The form shown for a number of characters per line.
    static QString displayForm(const QString &code, int charactersPerLine);
    void copyCode() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void applyColors();

    QString m_code;
};

} // namespace screens
