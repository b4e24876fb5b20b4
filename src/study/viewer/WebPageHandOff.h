#pragma once

// WebPageHandOff: the study surface of a web-page component. No web content renders inside the
// app: the page's address is handed to the desktop's browser once, when the surface is first
// shown, and the surface says so, with a button to open it again.
// Thread: GUI thread.

#include <QUrl>
#include <QWidget>

namespace study {

class WebPageHandOff : public QWidget
{
    Q_OBJECT

public:
    explicit WebPageHandOff(const QUrl &url, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    int timesOpened() const { return m_timesOpened; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void open();

    QUrl m_url;
    int m_timesOpened = 0;
};

} // namespace study
