#pragma once

// BrevixSection: the "Brevixes" block of the Lernit page: heading, explanation and one row per
// Brevix address in the platform's order ("lernit-brevixes"). A click on a row reports its
// address through brevixOpened.
// Thread: GUI thread.

#include <QList>
#include <QUrl>
#include <QWidget>

class QVBoxLayout;

namespace study {

class BrevixRow;

class BrevixSection : public QWidget
{
    Q_OBJECT
public:
    explicit BrevixSection(QWidget *parent = nullptr);

    // Rebuilds the rows when the addresses changed.
    void setURLs(const QList<QUrl> &urls);
    const QList<BrevixRow *> &rows() const { return m_rows; }

Q_SIGNALS:
    void brevixOpened(const QUrl &url);

private:
    QList<QUrl> m_urls;
    QList<BrevixRow *> m_rows;
    QVBoxLayout *m_rowsLayout;
};

} // namespace study
