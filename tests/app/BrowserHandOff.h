#pragma once

// BrowserHandOff: the desktop's https handler of the learner-path test. The app opens the sign-in
// page through QDesktopServices as it does on a real desktop; Qt hands an https address to the
// handler registered for its scheme, and this one gives it to the scripted browser, which walks
// the pages and brings the callback back through the app's relay socket.
//
// Thread: GUI thread. Lifetime: unregisters itself when destroyed.

#include "account/BrowserLauncher.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <memory>

namespace apptest {

class BrowserHandOff : public QObject
{
    Q_OBJECT
public:
    explicit BrowserHandOff(std::unique_ptr<account::BrowserLauncher> browser)
        : m_browser(std::move(browser))
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~BrowserHandOff() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    QList<QUrl> opened() const { return m_opened; }

public Q_SLOTS:
    void open(const QUrl &url)
    {
        m_opened.append(url);
        m_browser->open(url, account::BrowserSession::Shared);
    }

private:
    std::unique_ptr<account::BrowserLauncher> m_browser;
    QList<QUrl> m_opened;
};

} // namespace apptest
