/*
 * Shows a centred placeholder and hands the address to the desktop instead of rendering it. The
 * first show event and openAgain() both end in open(), which checks the address before passing it
 * on. m_didOpen guards the automatic opening only, and setUrl() changes what later openings use.
 */
#include "VarnelInAppBrowser.h"

#include "LernitDetailTexts.h"
#include "LernitStudyRules.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace study {

using ui::NamedColor;
using ui::VarnelTheme;

VarnelInAppBrowser::VarnelInAppBrowser(const QUrl &url, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VCanvas, 0, parent), m_url(url)
{
    setObjectName(QStringLiteral("varnel-in-app-browser"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new ui::SymbolView(QStringLiteral("safari"), 36, NamedColor::VAccent, this), 0, Qt::AlignHCenter);
    auto *title = ui::makeText(
        LernitDetailTexts::openedInBrowser(), VarnelTheme::font(17, QFont::DemiBold), NamedColor::VInk, 0, this);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    m_host = new QLabel(this);
    m_host->setObjectName(QStringLiteral("varnel-in-app-browser-host"));
    // The text comes from an address, so it is shown literally and never interpreted as rich text.
    m_host->setTextFormat(Qt::PlainText);
    m_host->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_host->setFont(VarnelTheme::font(ui::TextStyle::Footnote));
    m_host->setAlignment(Qt::AlignHCenter);
    m_host->setWordWrap(true);
    QPalette palette = m_host->palette();
    palette.setColor(QPalette::WindowText, VarnelTheme::color(NamedColor::VInkSecondary));
    m_host->setPalette(palette);
    column->addWidget(m_host);
    auto *again = new ui::PushButton(LernitDetailTexts::openAgain(), this);
    again->setObjectName(QStringLiteral("varnel-in-app-browser-open-again"));
    again->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    again->setMaximumWidth(260);
    connect(again, &QPushButton::clicked, this, &VarnelInAppBrowser::openAgain);
    column->addWidget(again, 0, Qt::AlignHCenter);
    auto *done = new ui::PushButton(LernitDetailTexts::done(), this);
    done->setObjectName(QStringLiteral("varnel-in-app-browser-done"));
    done->setStyle(ui::VarnelPrimaryButtonStyle::shared());
    done->setMaximumWidth(260);
    connect(done, &QPushButton::clicked, this, &VarnelInAppBrowser::doneRequested);
    column->addWidget(done, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Runs after m_host exists, because setUrl() writes the host line into it.
    setUrl(url);
}

// Leaves m_didOpen as it is: before the first show, the new address is the one opened
// automatically; afterwards it waits for openAgain().
void VarnelInAppBrowser::setUrl(const QUrl &url)
{
    m_url = url;
    m_host->setText(hostLine(url));
}

QString VarnelInAppBrowser::hostText() const
{
    return m_host->text();
}

QString VarnelInAppBrowser::hostLine(const QUrl &url)
{
    // The encoded form gives an international host name in its ASCII spelling. An address without
    // a host, such as a local file's, falls back to its full text.
    const QString host = url.host(QUrl::FullyEncoded);
    return host.isEmpty() ? url.toString(QUrl::FullyEncoded) : host;
}

// Does not consult or set m_didOpen, so it works repeatedly and a call before the first show does
// not cancel the automatic opening.
void VarnelInAppBrowser::openAgain()
{
    open();
}

void VarnelInAppBrowser::showEvent(QShowEvent *event)
{
    ui::RoundedSurface::showEvent(event);
    // Qt sends a show event each time the widget is shown again, so without this check returning
    // to the page would open the browser anew.
    if (m_didOpen)
        return;
    // Set before opening and regardless of the result: if the first address is refused, a later
    // valid one is not opened automatically.
    m_didOpen = true;
    open();
}

// An address that fails the rule is ignored silently; the placeholder still displays it.
void VarnelInAppBrowser::open()
{
    if (LernitStudyRules::isOutsideWebAddress(m_url))
        ui::openExternalUrl(m_url);
}

} // namespace study
