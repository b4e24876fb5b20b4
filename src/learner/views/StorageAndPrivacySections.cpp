// The lower four cards of the storage screen: the AI assistant, the sign-in, what leaves the
// device and About.

#include "FigureText.h"
#include "StorageAndPrivacyView.h"
#include "account/AuthenticationStore.h"
#include "learner/AppInformation.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace learner {

namespace storage_sections_detail {

// An about link: title with its symbol in the accent colour, the outward arrow at the trailing
// edge; the whole row clicks.
class AboutLinkButton : public ui::PushButton
{
public:
    // The title serves as both the painted text and the accessible name. The row takes all the
    // width it is offered, while its height stays at the hint's 44.
    AboutLinkButton(const QString &title, const QString &icon, QWidget *parent)
        : ui::PushButton(title, parent), m_icon(icon)
    {
        setFont(ui::VarnelTheme::font(15, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(title);
    }

    // The 80 covers what paintEvent() keeps free around the text: 17 for the symbol, 8 for the gap
    // and 40 for the arrow's side make 65, which leaves 15 spare. A title 120 wide asks for 200
    // and gets a text area of 135.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 80, 44}; }

protected:
    // Draws the whole row itself without calling the base class, so any state that should be
    // visible, such as focus, has to be drawn here too.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal ratio = devicePixelRatioF();
        const int symbol = 17;
        const int middle = height() / 2;
        // Centred on the row's middle: at a height of 44 the middle is 22, and the 17-point symbol
        // starts at 13.5. The pixel ratio goes along so that the image suits the screen's density.
        painter.drawImage(QPointF(0, middle - symbol / 2.0),
            ui::symbolImage(m_icon, symbol, ui::VarnelTheme::color(ui::NamedColor::VAccentText), ratio));
        painter.setFont(font());
        painter.setPen(ui::VarnelTheme::color(ui::NamedColor::VAccentText));
        painter.drawText(
            QRect(symbol + 8, 0, width() - symbol - 8 - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        const int arrow = ui::VarnelTheme::pointSize(ui::TextStyle::Footnote);
        painter.drawImage(QPointF(width() - arrow - 2, middle - arrow / 2.0),
            ui::symbolImage(QStringLiteral("arrow.up.right.square"), arrow,
                ui::VarnelTheme::color(ui::NamedColor::VInkSecondary), ratio));
        // The ring is inset by 1 because its 1.5-wide line reaches 0.75 to either side of the path
        // and would otherwise be cut at the widget's edge.
        if (hasFocus()) {
            QPen pen(ui::VarnelTheme::color(ui::NamedColor::VAccentText));
            pen.setWidthF(1.5);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
    }

private:
    QString m_icon;
};

} // namespace storage_sections_detail

// Depends on its arguments alone. The host appears only in the signed-in text; the other text
// ignores it.
QString StorageAndPrivacyView::signInStatusText(bool signedIn, const QString &signInHost)
{
    if (signedIn)
        return tr("Signed in. Signing out from Account also ends the session on %1.").arg(signInHost);
    return tr("Not signed in on this device.");
}

// Gives the rows in display order, each as a symbol name, a title and a detail text. These are
// fixed statements with the two hosts filled in. Nothing here enforces them, so a change in what
// the app sends or stores must be carried into the wording by hand.
QList<StorageAndPrivacyView::PrivacyRow> StorageAndPrivacyView::privacyRows(
    const QString &signInHost, const QString &webHost)
{
    return {
        {QStringLiteral("lock.fill"), tr("Your notes, drawings, bookmarks, and resume positions stay here."),
            tr("There is no learner-data sync in this version, so nothing you write is uploaded \u2014 unless you "
               "attach a note to an AI question yourself.")},
        {QStringLiteral("checkmark.shield.fill"), tr("Sign-in happens on %1.").arg(signInHost),
            tr("Your password is never entered in this app. Tokens are held in the system keyring and sent only to "
               "%1.")
                .arg(webHost)},
        {QStringLiteral("network"), tr("Varnel requests go to %1 only.").arg(webHost),
            tr("Course material hosted elsewhere is fetched without your Varnel credentials attached.")},
        {QStringLiteral("sparkles"), tr("AI is optional and uses your own account."),
            tr("If you add an AI connection, your questions and the material you attach are sent directly from "
               "this device to the provider you chose. Varnel does not receive them, and your Varnel sign-in is "
               "never sent to an AI provider. API keys are stored in this device's secure store.")},
        {QStringLiteral("eye.slash.fill"), tr("No analytics or advertising SDKs are bundled."),
            tr("Nothing in this app profiles what you study.")},
    };
}

// addActionButton() appends to the card's layout by itself, so the order of the calls is the order
// on the screen. The clicks go to request(), which asks first for the two deletions but runs the
// source cache clearing at once.
QWidget *StorageAndPrivacyView::makeAIAssistantSection(QWidget *parent)
{
    QWidget *card = sectionCard(QStringLiteral("storage-ai-section"), tr("AI assistant"), parent);
    QVBoxLayout *layout = cardLayout(card);
    layout->addWidget(explanation(tr("Conversations, summaries and connection settings are stored on this device for "
                                     "the signed-in account. API keys are in the device's secure store. Your notes "
                                     "are not affected by these actions."),
        card));
    addActionButton(Action::DeleteAIConversations, tr("Delete All AI Conversations"),
        QStringLiteral("storage-delete-ai-conversations"), ButtonLook::Secondary, card);
    addActionButton(Action::ClearAISourceCache, tr("Clear AI Source Cache"), QStringLiteral("storage-clear-ai-cache"),
        ButtonLook::Secondary, card);
    addActionButton(Action::RemoveAIConnections, tr("Remove All AI Connections and Keys"),
        QStringLiteral("storage-delete-ai-connections"), ButtonLook::Destructive, card);
    return card;
}

QWidget *StorageAndPrivacyView::makeSignInSection(QWidget *parent)
{
    QWidget *card = sectionCard(QStringLiteral("storage-sign-in-section"), tr("Sign-in"), parent);
    QVBoxLayout *layout = cardLayout(card);
    // Starts empty: the constructor calls updateSignInStatus() once the sections are built, and
    // each later phase change calls it again.
    m_signInStatus = explanation(QString(), card);
    m_signInStatus->setObjectName(QStringLiteral("storage-sign-in-status"));
    layout->addWidget(m_signInStatus);
    addActionButton(Action::ResetSignIn, tr("Reset Sign-in Data"), QStringLiteral("storage-reset-sign-in"),
        ButtonLook::Secondary, card);
    // Created after the button because the layout stacks in order of adding, which puts this note
    // beneath the button it explains.
    auto *note = new ui::ClampedText(tr("Clears the tokens stored on this device. Use it when sign-in is stuck part "
                                        "way through. Your notes and progress are not touched."),
        card);
    note->setFont(ui::VarnelTheme::font(ui::TextStyle::Caption));
    note->setColor(ui::NamedColor::VInkSecondary);
    layout->addWidget(note);
    return card;
}

// Runs once from the constructor and then on each phaseChanged of the authentication store.
void StorageAndPrivacyView::updateSignInStatus()
{
    if (!m_signInStatus)
        return;
    // Only the signedIn phase counts. Any other phase, including one in the middle of signing in,
    // shows the "Not signed in" text.
    const bool signedIn = m_stores.authentication.phase() == account::AuthenticationStore::Phase::signedIn;
    m_signInStatus->setText(signInStatusText(signedIn, m_settings.signInHost));
    // Set again with every text change, since the accessible name is stored separately and would
    // otherwise keep the previous status.
    m_signInStatus->setAccessibleName(m_signInStatus->text());
}

// Lays out the symbol at the left and the title above the detail at its right. The texts take the
// stretch, so they get all the width that the symbol leaves.
QWidget *StorageAndPrivacyView::privacyRow(const PrivacyRow &row, QWidget *parent) const
{
    auto *line = new QWidget(parent);
    // The line carries title and detail as one name, so assistive technology can read the
    // statement as a whole.
    line->setAccessibleName(row.title + QStringLiteral(" ") + row.detail);
    QHBoxLayout *layout = rowLayout(line, 10);
    auto *symbol = new ui::SymbolView(
        row.icon, ui::VarnelTheme::pointSize(ui::TextStyle::Footnote), ui::NamedColor::VAccentText, line);
    // The same 20-wide frame in every row makes the titles start at the same x position, however
    // wide the single symbols are.
    symbol->setFrame(QSize(20, ui::VarnelTheme::pointSize(ui::TextStyle::Footnote) + 2));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = new ui::ClampedText(row.title, line);
    title->setFont(ui::VarnelTheme::font(15, QFont::DemiBold));
    title->setColor(ui::NamedColor::VInk);
    texts->addWidget(title);
    texts->addWidget(explanation(row.detail, line));
    layout->addLayout(texts, 1);
    return line;
}

QWidget *StorageAndPrivacyView::makePrivacySection(QWidget *parent)
{
    QWidget *card = sectionCard(QStringLiteral("storage-privacy-section"), tr("What leaves this device"), parent);
    QVBoxLayout *layout = cardLayout(card);
    int index = 0;
    for (const PrivacyRow &row : privacyRows(m_settings.signInHost, m_settings.webHost)) {
        QWidget *line = privacyRow(row, card);
        // Names count from 0 in the order of privacyRows(), from "storage-privacy-row-0" to
        // "storage-privacy-row-4". Inserting a row shifts the names of those after it.
        line->setObjectName(QStringLiteral("storage-privacy-row-%1").arg(index++));
        layout->addWidget(line);
    }
    return card;
}

QWidget *StorageAndPrivacyView::aboutLinkRow(
    const QString &title, const QString &icon, const QUrl &url, const QString &identifier, QWidget *parent)
{
    auto *button = new storage_sections_detail::AboutLinkButton(title, icon, parent);
    button->setObjectName(identifier);
    // The url is captured by value: the reference points into an optional that lives only for the
    // if statement in makeAboutSection(), long before a click. openLink() decides how the address
    // is opened.
    connect(button, &QPushButton::clicked, this, [this, url] { openLink(url); });
    return button;
}

QWidget *StorageAndPrivacyView::versionRow(QWidget *parent) const
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("about-version"));
    const QString version = AppInformation::appVersionText(m_settings.information);
    // Label and number are two widgets, so the row gets the joined name, "Version" followed by the
    // version text.
    row->setAccessibleName(tr("Version") + QStringLiteral(" ") + version);
    QHBoxLayout *layout = rowLayout(row, 8);
    layout->addWidget(new ui::SymbolView(QStringLiteral("info.circle"),
        ui::VarnelTheme::pointSize(ui::TextStyle::Subheadline), ui::NamedColor::VInkSecondary, row));
    auto *label = new FigureText(tr("Version"), ui::NamedColor::VInkSecondary, Qt::AlignLeft, row);
    label->setFont(ui::VarnelTheme::font(ui::TextStyle::Subheadline));
    layout->addWidget(label);
    layout->addStretch(1);
    // The stretch pushes the version to the trailing edge but can shrink to nothing. This fixed 12
    // keeps the two texts apart even then.
    layout->addSpacing(12);
    auto *text = new FigureText(version, ui::NamedColor::VInk, Qt::AlignRight, row);
    text->setObjectName(QStringLiteral("about-version-text"));
    text->setFont(ui::VarnelTheme::font(ui::TextStyle::Subheadline));
    layout->addWidget(text);
    return row;
}

QWidget *StorageAndPrivacyView::makeAboutSection(QWidget *parent)
{
    QWidget *card = sectionCard(QStringLiteral("storage-about-section"), tr("About"), parent);
    QVBoxLayout *layout = cardLayout(card);
    // A link appears only when httpsEntry() returns an address for its key. With neither entry
    // present, the card holds just its heading and the version row.
    if (const std::optional<QUrl> privacy
        = AppInformation::httpsEntry(m_settings.information, AppInformation::privacyPolicyURLKey))
        layout->addWidget(aboutLinkRow(tr("Privacy Policy"), QStringLiteral("hand.raised.fill"), *privacy,
            QStringLiteral("about-privacy-policy"), card));
    if (const std::optional<QUrl> support
        = AppInformation::httpsEntry(m_settings.information, AppInformation::supportURLKey))
        layout->addWidget(aboutLinkRow(tr("Support & Contact"), QStringLiteral("questionmark.circle.fill"), *support,
            QStringLiteral("about-support"), card));
    layout->addWidget(versionRow(card));
    return card;
}

} // namespace learner
