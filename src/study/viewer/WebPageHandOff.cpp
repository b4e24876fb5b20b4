/*
 * Shows a notice with the page's address and passes that address to the external opener, on the
 * first show and again on each button click. Both ways go through open(), whose counter tells
 * showEvent that the first hand-off has happened.
 */
#include "WebPageHandOff.h"

#include "StudyViewerTexts.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/views/ContentUnavailableView.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace study {

WebPageHandOff::WebPageHandOff(const QUrl &url, QWidget *parent) : QWidget(parent), m_url(url)
{
    setObjectName(QStringLiteral("component-web-page"));
    auto *layout = new QVBoxLayout(this);
    auto *notice = new ui::ContentUnavailableView(
        QStringLiteral("safari"), ui::NamedColor::VAccentText, texts::openedInBrowser(), this);
    notice->setDescription(m_url.toDisplayString());
    QPushButton *again = notice->addAction(texts::openInBrowserAgain(), QStringLiteral("component-web-page-open"));
    again->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    connect(again, &QPushButton::clicked, this, &WebPageHandOff::open);
    layout->addWidget(notice);
}

void WebPageHandOff::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events repeat, for example after the widget was hidden, and must not open the page
    // again.
    if (m_timesOpened == 0)
        open();
}

void WebPageHandOff::open()
{
    ++m_timesOpened;
    ui::openExternalUrl(m_url);
}

} // namespace study
