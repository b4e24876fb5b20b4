/*
 * Asks the learner for the consent that a request needs and reports the choice through the
 * answered signal; it records nothing itself. visibleNeed() works out beforehand which need and
 * connection to show. The constructor then lays out the text and the controls for that kind of
 * need. The text is put together from format() and values(), again on each palette change, so the
 * need and the connection are kept as members.
 */
#include "ai/panel/ConsentCard.h"

#include "ai/panel/EmphasisText.h"
#include "ai/panel/PanelTexts.h"
#include "ai/panel/SymbolNote.h"
#include "ai/panel/WrappingButton.h"
#include "rendering/InlineMarkdown.h"
#include "rendering/views/MathTextView.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/VarnelTheme.h"
#include "ui/views/PushButton.h"
#include "ui/views/TextLinkButton.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLocale>

namespace ai::panel {

using conversations::AIConsentNeed;
using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

namespace {

QFont cardFont()
{
    return VarnelTheme::font(TextStyle::Callout);
}

ui::PushButton *makeButton(const QString &title, const QString &name, ui::VarnelButtonStyle *style, QWidget *parent)
{
    auto *button = new ui::PushButton(title, parent);
    button->setObjectName(name);
    button->setStyle(style);
    return button;
}

} // namespace

ConsentCard::ConsentCard(const AIConsentNeed &need, const AIConnection &connection,
    const std::optional<AIProviderPreset> &preset, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VWarningSoft, 14, parent), m_need(need), m_connection(connection),
      m_text(new rendering::MathTextView(this))
{
    setObjectName(QStringLiteral("ai-consent-card"));
    setFont(cardFont());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    m_text->setObjectName(QStringLiteral("ai-consent-text"));
    column->addWidget(m_text);
    // Needs m_need, m_connection and m_text, all of which are set in the initialiser list.
    applyText();

    switch (need.kind()) {
    case AIConsentNeed::Case::destination: {
        // Only a server elsewhere on the local network gets this warning; loopback and cloud
        // connections do not.
        if (connection.endpointKind == EndpointKind::localNetwork) {
            auto *warning = new SymbolNote(QStringLiteral("lock.open"), panelTexts::unencryptedWarning(), cardFont(),
                NamedColor::VWarningText, this);
            warning->setObjectName(QStringLiteral("ai-consent-unencrypted"));
            column->addWidget(warning);
        }
        if (const std::optional<QUrl> link = policyLink(preset)) {
            auto *policy = new ui::TextLinkButton(panelTexts::dataPolicy(), cardFont(), NamedColor::VAccentText, this);
            policy->setObjectName(QStringLiteral("ai-consent-policy"));
            // The address is copied into the handler, because link ends with this block while the
            // button lives on.
            connect(policy, &QAbstractButton::clicked, this, [url = *link] { ui::openExternalUrl(url); });
            column->addWidget(policy, 0, Qt::AlignLeft);
        }
        // The row comes after the optional warning and policy link, so the learner meets both
        // before the buttons.
        addButtonRow(panelTexts::continue_(), Answer::RecordDestination);
        break;
    }
    case AIConsentNeed::Case::destinationChange: {
        // This need has three outcomes rather than accept or dismiss, so it has its own stacked
        // buttons instead of addButtonRow().
        const struct
        {
            QString title;
            const char *name;
            Answer answer;
            bool secondary;
        } buttons[] = {
            {panelTexts::continueHere(connection.name), "ai-consent-continue-here", Answer::ContinueHere, true},
            {panelTexts::startNew(connection.name), "ai-consent-new", Answer::StartNewConversation, true},
            {panelTexts::cancel(), "ai-consent-cancel", Answer::Dismiss, false},
        };
        for (const auto &choice : buttons) {
            // The two choices name the connection: they wrap rather than cut a long name short.
            QAbstractButton *button = choice.secondary
                ? static_cast<QAbstractButton *>(new WrappingButton(choice.title, this))
                : new ui::PushButton(choice.title, this);
            button->setObjectName(QString::fromLatin1(choice.name));
            // The answer is copied into the handler, since the table of buttons is gone once the
            // constructor returns.
            connect(
                button, &QAbstractButton::clicked, this, [this, answer = choice.answer] { Q_EMIT answered(answer); });
            column->addWidget(button);
        }
        break;
    }
    case AIConsentNeed::Case::images:
        addButtonRow(panelTexts::sendImages(), Answer::RecordImages);
        break;
    case AIConsentNeed::Case::note:
        addButtonRow(panelTexts::sendNote(), Answer::RecordNote);
        break;
    }
}

std::optional<ConsentCard::Shown> ConsentCard::visibleNeed(
    const std::optional<AIConsentNeed> &held, const ConnectionLookup &lookup, const std::optional<AIConnection> &active)
{
    // A held need comes first, but only while its connection can still be found. If the lookup
    // returns nothing, the need is passed over and the active connection is considered instead.
    if (held) {
        if (std::optional<AIConnection> connection = lookup(held->connectionID()))
            return Shown {*held, *connection};
    }
    // Consent is checked against the host the connection has now. No active connection, or a host
    // already covered, means that no card is shown; otherwise the learner is asked about the
    // destination.
    if (!active || active->consent.covers(active->host()))
        return std::nullopt;
    return Shown {AIConsentNeed::destination(active->id), *active};
}

std::optional<QUrl> ConsentCard::policyLink(const std::optional<AIProviderPreset> &preset)
{
    if (!preset || !preset->links.privacy)
        return std::nullopt;
    // The preset's address goes through the same check as links in Markdown, and no policy link is
    // shown when that gives no result.
    return rendering::AIMarkdown::openableLink(*preset->links.privacy);
}

void ConsentCard::changeEvent(QEvent *event)
{
    // The text's colours are fixed in its formats: follow a change of appearance.
    if (event->type() == QEvent::PaletteChange)
        applyText();
    ui::RoundedSurface::changeEvent(event);
}

void ConsentCard::addButtonRow(const QString &primary, Answer answer)
{
    auto *row = new QHBoxLayout;
    auto *accept
        = makeButton(primary, QStringLiteral("ai-consent-continue"), ui::VarnelPrimaryButtonStyle::shared(), this);
    auto *notNow = makeButton(
        panelTexts::notNow(), QStringLiteral("ai-consent-not-now"), ui::VarnelSecondaryButtonStyle::shared(), this);
    // The primary button reports the answer that fits the need, while the other one reports
    // Dismiss whatever the need is.
    connect(accept, &QPushButton::clicked, this, [this, answer] { Q_EMIT answered(answer); });
    connect(notNow, &QPushButton::clicked, this, [this] { Q_EMIT answered(Answer::Dismiss); });
    row->addWidget(accept);
    row->addWidget(notNow);
    // Relies on the constructor having installed a QVBoxLayout; another layout type there would
    // make this cast invalid.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

QString ConsentCard::format() const
{
    switch (m_need.kind()) {
    case AIConsentNeed::Case::destination:
        return panelTexts::destinationText();
    case AIConsentNeed::Case::destinationChange:
        return panelTexts::destinationChangeText();
    case AIConsentNeed::Case::images:
        return panelTexts::imagesText();
    case AIConsentNeed::Case::note:
        return panelTexts::noteText();
    }
    return {};
}

// Supplies the values for the text that format() returns for the same kind. The two switches must
// change together, and the order matters: name, host, messages, sources for a change of
// destination.
QStringList ConsentCard::values() const
{
    const QString host = m_connection.host();
    switch (m_need.kind()) {
    case AIConsentNeed::Case::destination:
        return {m_connection.name, host};
    case AIConsentNeed::Case::destinationChange:
        // Counts follow the learner's locale: 1200 reads "1,200" in US English.
        return {m_connection.name, host, QLocale().toString(m_need.messageCount()),
            QLocale().toString(m_need.sourceCount())};
    case AIConsentNeed::Case::images:
    case AIConsentNeed::Case::note:
        return {m_connection.name};
    }
    return {};
}

void ConsentCard::applyText()
{
    m_text->setRichText(
        emphasisedText(format(), values(), cardFont(), VarnelTheme::color(NamedColor::VInk)), cardFont());
    // Taken from the finished text, with the values filled in and without formatting, so a screen
    // reader speaks what the card shows. It must therefore follow setRichText().
    setAccessibleName(m_text->richText().plainText());
}

} // namespace ai::panel
