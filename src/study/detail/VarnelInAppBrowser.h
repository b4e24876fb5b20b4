#pragma once

// VarnelInAppBrowser: the study surface of a component that is a web page. No web content is
// shown inside the app: the first time it is shown it opens its address in the desktop's browser
// (once per life of the widget, whatever the address becomes later), then stays as a calm
// placeholder ("varnel-in-app-browser") naming the address's host, with "Open again", which opens
// the current address every time, and "Done", which reports doneRequested. Only http and https
// addresses with a host are handed to the desktop; any other is only shown.
// Thread: GUI thread.

#include "ui/views/RoundedSurface.h"

#include <QUrl>

class QLabel;

namespace study {

class VarnelInAppBrowser : public ui::RoundedSurface
{
    Q_OBJECT
public:
    explicit VarnelInAppBrowser(const QUrl &url, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    // Changes the address without opening it.
    void setUrl(const QUrl &url);
    bool didOpen() const { return m_didOpen; }
    QString hostText() const;
    // The host in its percent-encoded form, or the whole address when it has none.
    static QString hostLine(const QUrl &url);

    void openAgain();

Q_SIGNALS:
    void doneRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void open();

    QUrl m_url;
    bool m_didOpen = false;
    QLabel *m_host;
};

} // namespace study
