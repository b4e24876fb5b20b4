#pragma once

// BrevixRow: one Brevix of a Lernit: the code symbol, the address (monospaced, at most two lines,
// cut in its middle when longer) and an outside-link symbol on a rounded card. Spoken as "Open
// Brevix " and the address's last path component. An address that is not an http or https page
// with a host is shown as text only: the row is then disabled and has no link symbol.
// Thread: GUI thread.

#include "ui/views/CardButton.h"

#include <QFont>
#include <QStringList>
#include <QUrl>

namespace study {

class BrevixRow : public ui::CardButton
{
    Q_OBJECT
public:
    BrevixRow(const QUrl &url, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    bool isOpenable() const { return m_openable; }
    // The address as drawn at a text width: at most `lines` lines, the middle replaced by "…".
    static QStringList elidedLines(const QString &text, const QFont &font, int width, int lines);
    static QString lastPathComponent(const QUrl &url);
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int textWidth(int width) const;
    const QStringList &linesFor(int width) const;

    QUrl m_url;
    QString m_text;
    QFont m_font;
    bool m_openable;
    mutable int m_cachedWidth = -1;
    mutable QStringList m_cachedLines;
};

} // namespace study
