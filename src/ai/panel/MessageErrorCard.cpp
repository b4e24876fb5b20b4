/*
 * Builds the whole card once, in its constructor, from an error summary. The message is always
 * there, while the detail disclosure and the edit button depend on the error's optional detail and
 * on its kind. The accessible name is gathered along the way and set last, and a click on the
 * button is passed on as the card's own signal.
 */
#include "ai/panel/MessageErrorCard.h"

#include "ai/panel/DisclosureGroup.h"
#include "ai/panel/MessageButton.h"
#include "ai/panel/MessageTexts.h"
#include "ai/panel/SelectableText.h"
#include "ai/panel/SymbolNote.h"
#include "ui/VarnelTheme.h"

#include <QBoxLayout>

namespace ai::panel {

// An exact, case-sensitive match against a fixed list that is built on the first call. A kind that
// is not listed, an empty one included, offers no button, so a new kind has to be added here to
// get one.
bool MessageErrorCard::offersEditConnection(const QString &kind)
{
    static const QStringList kinds {
        QStringLiteral("invalidCredentials"),
        QStringLiteral("missingCredential"),
        QStringLiteral("credentialUnavailable"),
        QStringLiteral("modelNotFound"),
        QStringLiteral("permissionDenied"),
        QStringLiteral("unsupportedParameter"),
        QStringLiteral("outputLimitRejected"),
        QStringLiteral("malformedResponse"),
        QStringLiteral("redirectRefused"),
    };
    return kinds.contains(kind);
}

MessageErrorCard::MessageErrorCard(const AIErrorSummary &error, QWidget *parent)
    : ui::RoundedSurface(ui::NamedColor::VWarningSoft, 10, parent)
{
    setObjectName(QStringLiteral("ai-error-card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    auto *message = new SymbolNote(QStringLiteral("exclamationmark.triangle.fill"), error.message,
        ui::VarnelTheme::font(14, QFont::DemiBold), ui::NamedColor::VWarningText, this);
    message->setObjectName(QStringLiteral("ai-error-message"));
    column->addWidget(message);
    QString spoken = error.message;

    // Without a detail m_detail stays null, and so does what detail() returns.
    if (error.detail) {
        // Created without a parent because it is handed to the disclosure below as its content.
        auto *text = new SelectableText(*error.detail,
            ui::VarnelTheme::font(ui::TextStyle::Caption, ui::FontDesign::Monospaced), ui::NamedColor::VInkSecondary);
        text->setObjectName(QStringLiteral("ai-error-detail-text"));
        m_detail = new DisclosureGroup(std::nullopt, texts::providersMessage(),
            ui::VarnelTheme::font(ui::TextStyle::Caption), ui::NamedColor::VInkSecondary, text, this);
        m_detail->setObjectName(QStringLiteral("ai-error-detail"));
        column->addWidget(m_detail);
        // Only the disclosure's title joins the spoken name, not the provider's text: "No access"
        // is read as "No access. Provider's message" in English.
        spoken += QStringLiteral(". ") + texts::providersMessage();
    }

    if (offersEditConnection(error.kind)) {
        auto *edit = new MessageButton(QStringLiteral("pencil"), texts::editConnection(),
            ui::VarnelTheme::font(14, QFont::DemiBold), ui::NamedColor::VAccentText, this);
        edit->setObjectName(QStringLiteral("ai-edit-connection"));
        connect(edit, &MessageButton::clicked, this, &MessageErrorCard::editConnectionRequested);
        column->addWidget(edit, 0, Qt::AlignLeft);
    }
    setAccessibleName(spoken);
}

} // namespace ai::panel
