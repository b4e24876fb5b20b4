/*
 * Lays out the key controls and keeps them in step with the model, which holds the key text and
 * the revealed state. Typing, pasting and the reveal button each call the model and leave the
 * widgets alone; refresh then brings the new state back into the field, its echo mode and the
 * button's icon and name. Until the first refresh the authentication picker is empty and the two
 * links have no title. The links' addresses are not kept here but asked of the model at each
 * click.
 */
#include "ConnectionFormKey.h"

#include "ai/screens/ConnectionFormModel.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolButton.h"
#include "ui/views/TextLinkButton.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMimeData>

namespace ai::screens {

using namespace form_parts;

namespace {

ui::SymbolButton *keyButton(const QString &symbol, const QString &name, QWidget *parent)
{
    // As tall as the key field beside it, so the row's label lines up with both.
    auto *button = new ui::SymbolButton(symbol, 16, ui::NamedColor::VAccentText, QSize(28, 28), parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Shows the button when there is a link and hides it otherwise. A hidden button keeps its last
// title, which does no harm because the title is compared again when a link returns.
void showLink(ui::TextLinkButton *button, const std::optional<ConnectionFormModel::ProviderLink> &link)
{
    setVisibleIfDifferent(button, link.has_value());
    if (link && button->text() != link->title) {
        button->setText(link->title);
        button->setAccessibleName(link->title);
        // A new title can need a different width, so the layout has to ask for the size again.
        button->updateGeometry();
    }
}

// The clipboard's text, none when it holds no text at all.
std::optional<QString> clipboardText()
{
    // mimeData can be null, and a copied image or file may carry no text. Both give none, which
    // stays distinct from text that is present but empty, so pasteKey can tell the cases apart.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

} // namespace

ConnectionFormKey::ConnectionFormKey(ConnectionFormModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_section(makeSection(tr("API key"), {}, this))
{
    setObjectName(QStringLiteral("ai-connection-key-section"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_section.widget);
    m_section.footer->setObjectName(QStringLiteral("ai-connection-billing-note"));
    QWidget *card = m_section.widget;

    m_authentication = new QComboBox(card);
    m_authentication->setObjectName(QStringLiteral("ai-connection-auth"));
    m_section.rows->addRow(tr("&Authentication"), m_authentication);
    connect(m_authentication, &QComboBox::activated, this,
        [this](int index) { m_model.setAuthStyle(ai::AIAuthStyle(m_authentication->itemData(index).toInt())); });

    // The field and its two buttons share one widget so that they fill a single form row, which
    // refresh can show or hide with one setRowVisible call.
    m_keyRow = new QWidget(card);
    auto *keyRow = new QHBoxLayout(m_keyRow);
    keyRow->setContentsMargins(0, 0, 0, 0);
    keyRow->setSpacing(4);
    m_key = new QLineEdit(m_keyRow);
    m_key->setObjectName(QStringLiteral("ai-connection-key"));
    m_key->setAccessibleName(tr("API key"));
    m_key->setEchoMode(QLineEdit::Password);
    // Keep the key out of input methods' predictions and histories.
    m_key->setInputMethodHints(
        Qt::ImhSensitiveData | Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    keyRow->addWidget(m_key, 1, Qt::AlignVCenter);
    connect(m_key, &QLineEdit::textEdited, &m_model, &ConnectionFormModel::setKeyText);
    m_paste = keyButton(QStringLiteral("doc.on.clipboard"), QStringLiteral("ai-connection-paste-key"), m_keyRow);
    m_paste->setAccessibleName(tr("Paste key"));
    m_paste->setToolTip(tr("Paste key"));
    keyRow->addWidget(m_paste, 0, Qt::AlignVCenter);
    connect(m_paste, &QAbstractButton::clicked, this, [this] { m_model.pasteKey(clipboardText()); });
    // Created without an accessible name or tooltip: both depend on whether the key is revealed,
    // so refresh sets them.
    m_reveal = keyButton(QStringLiteral("eye"), QStringLiteral("ai-connection-reveal-key"), m_keyRow);
    keyRow->addWidget(m_reveal, 0, Qt::AlignVCenter);
    // The new state is derived from the model, not from the button, so icon and state cannot drift
    // apart through extra clicks.
    connect(m_reveal, &QAbstractButton::clicked, this, [this] { m_model.setRevealKey(!m_model.revealKey()); });
    m_section.rows->addRow(tr("API &key"), m_keyRow);

    m_keysLink = new ui::TextLinkButton({}, footnote(), ui::NamedColor::VAccentText, card);
    m_keysLink->setObjectName(QStringLiteral("ai-connection-keys-link"));
    // The link is read at click time, so a change of provider since the button was built is
    // respected; without a link the click does nothing.
    connect(m_keysLink, &QAbstractButton::clicked, this, [this] {
        if (const auto link = m_model.keysLink())
            ui::openExternalUrl(link->url);
    });
    m_billingLink = new ui::TextLinkButton({}, footnote(), ui::NamedColor::VAccentText, card);
    m_billingLink->setObjectName(QStringLiteral("ai-connection-billing-link"));
    connect(m_billingLink, &QAbstractButton::clicked, this, [this] {
        if (const auto link = m_model.billingLink())
            ui::openExternalUrl(link->url);
    });
    m_section.content->addWidget(m_keysLink, 0, Qt::AlignLeft);
    m_section.content->addWidget(m_billingLink, 0, Qt::AlignLeft);
}

void ConnectionFormKey::refresh()
{
    QList<Choice> styles;
    // The enum is stored as an int in each item, the same form in which the current style is
    // looked up and the activated handler reads it back.
    for (const ai::AIAuthStyle style : m_model.authStyleChoices())
        styles.append({ai::displayName(style), int(style)});
    setChoices(m_authentication, styles, int(m_model.draft().authStyle));

    m_section.rows->setRowVisible(m_keyRow, m_model.showsKeyRow());
    // Masking changes the display alone: the field's text stays the real key in both modes, so the
    // comparison with keyText below works either way.
    const QLineEdit::EchoMode echo = m_model.revealKey() ? QLineEdit::Normal : QLineEdit::Password;
    if (m_key->echoMode() != echo)
        m_key->setEchoMode(echo);
    setTextIfDifferent(m_key, m_model.keyText());
    if (m_key->placeholderText() != m_model.keyPlaceholder())
        m_key->setPlaceholderText(m_model.keyPlaceholder());
    const bool revealed = m_model.revealKey();
    m_reveal->setSymbol(revealed ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
    // The name tells what a click will do, not the present state: a revealed key gives "Hide key"
    // and the crossed-out eye.
    const QString revealName = revealed ? tr("Hide key") : tr("Show key");
    m_reveal->setAccessibleName(revealName);
    m_reveal->setToolTip(revealName);

    showLink(m_keysLink, m_model.keysLink());
    showLink(m_billingLink, m_model.billingLink());
    // An empty note hides the footer, so the section ends at its card.
    setFooter(m_section, m_model.billingNote());
}

} // namespace ai::screens
