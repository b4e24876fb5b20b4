#pragma once

// ScriptedBrowser: the browser of the sign-in tests. Given the authorisation URL it does what a
// learner does in a real browser: follows the redirects, fills in and sends the sign-in and consent
// forms over HTTPS (with its own cookie jar, trusting the test authority), and when the server
// redirects to the app's scheme hands that URL to the app's callback relay, as the desktop does by
// starting a second instance.
//
// Thread: GUI thread. Secrets: it holds the test account's password only.

#include "account/BrowserLauncher.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace accounttest {

class ScriptedBrowser : public account::BrowserLauncher
{
public:
    enum class Behaviour {
        SignIn, // complete the pages and deliver the callback
        StayOnPage, // open the page and do nothing more (the learner walks away)
    };

    ScriptedBrowser(QString callbackScheme, QString relaySocketPath, Behaviour behaviour = Behaviour::SignIn);

    bool open(const QUrl &url, account::BrowserSession session) override;

    int opened() const { return m_opened; }
    // Why the last walk through the pages stopped short of a callback; empty when it did not.
    QString failure() const { return m_failure; }
    // What a learner could not read on the forms walked through: a page without a heading, a field
    // without a label. Empty when every page was clear.
    QStringList pageProblems() const { return m_pageProblems; }

private:
    QCoro::Task<void> walk(QUrl url);
    void deliver(const QUrl &callback);

    QNetworkAccessManager m_network;
    QString m_callbackScheme;
    QString m_relaySocketPath;
    Behaviour m_behaviour;
    int m_opened = 0;
    QString m_failure;
    QStringList m_pageProblems;
};

} // namespace accounttest
