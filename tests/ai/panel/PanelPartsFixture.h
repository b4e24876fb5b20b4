#pragma once

// Shared helpers of the composer, tray, quick-action and consent tests: connections as the
// connection store keeps them, a top-level window on the bottom area's surface colour that holds
// one widget at a panel's width, and key presses as the learner makes them.

#include "ai/foundation/AIConnection.h"
#include "ui/VarnelTheme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QTest>
#include <QWidget>

#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace panelparts {

inline ai::AIConnection connection(const QString &name = QStringLiteral("Course GPT"),
    ai::EndpointKind kind = ai::EndpointKind::cloud, const QString &url = QStringLiteral("https://api.example.org/v1"))
{
    ai::AIConnection c;
    c.id = QUuid::createUuid();
    c.name = name;
    c.presetID = QStringLiteral("custom");
    c.baseURL = QUrl(url);
    c.endpointKind = kind;
    c.defaultModel = QStringLiteral("gpt-4o-mini");
    return c;
}

inline void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        // Widgets replaced by a rebuild leave through deleteLater; outside an event loop they go here.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A window on one theme colour holding one widget, as the panel's bottom area (VSurface) or
// message list (VCanvas) does.
class Host
{
public:
    Host(QWidget *content, int width, ui::NamedColor fill = ui::NamedColor::VSurface) : m_content(content)
    {
        m_window.setObjectName(QStringLiteral("host"));
        QPalette palette = m_window.palette();
        palette.setColor(QPalette::Window, ui::VarnelTheme::color(fill));
        m_window.setPalette(palette);
        m_window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&m_window);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(content);
        column->addStretch(1);
        m_window.setFixedWidth(width);
        m_window.show();
        // Keys go to the focus widget of the active window only; a case whose keys go astray says
        // so itself, so the wait's own answer adds nothing.
        m_window.activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(&m_window));
        fit();
    }

    QWidget *window() { return &m_window; }

    void fit()
    {
        settle();
        const int height
            = m_window.hasHeightForWidth() ? m_window.heightForWidth(m_window.width()) : m_window.sizeHint().height();
        m_window.resize(m_window.width(), std::max(80, height));
        settle();
    }

    // After the event loop has had its turn: chips replaced by a rebuild are gone by then.
    template <class T = QWidget> T *find(const QString &name) const
    {
        settle();
        return m_window.findChild<T *>(name);
    }
    bool shows(const QString &name) const
    {
        settle();
        const QWidget *widget = find(name);
        return widget && widget->isVisibleTo(&m_window);
    }

private:
    QWidget m_window;
    QWidget *m_content;
};

} // namespace panelparts
