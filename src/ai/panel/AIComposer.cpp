/*
 * Builds its widgets once and then redraws them from the last State handed in: setState stores it,
 * and refresh derives the texts and visibilities that can change. The typed question lives only in
 * the field, so a new State leaves it alone. Whether Send is enabled depends on both, which is why
 * refreshSendEnabled runs after an edit as well as from refresh. Clicks go out as signals and
 * leave m_state untouched, so the row switches between Send and Stop only when the owner calls
 * setState with another busy value.
 */
#include "ai/panel/AIComposer.h"

#include "ai/panel/PanelButton.h"
#include "ai/panel/PanelTexts.h"
#include "ai/panel/QuestionField.h"
#include "ai/panel/SegmentedPicker.h"
#include "ai/panel/SymbolNote.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>
#include <QPlainTextEdit>

namespace ai::panel {

using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

namespace {

// Sets no accessible name, so the caller must: Stop gets a fixed one in the constructor, while
// Send's contains the connection's name and is set again in refresh.
PanelButton *makeRoundButton(const QString &symbol, const QString &name, QWidget *parent)
{
    PanelButton::Look look;
    look.symbolPoints = VarnelTheme::pointSize(TextStyle::Title);
    look.color = NamedColor::VAccentText;
    look.minimumHeight = 44;
    auto *button = new PanelButton(symbol, {}, VarnelTheme::font(TextStyle::Title), look, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// The picker starts with two empty options, which refresh fills once there is a connection. Their
// order is fixed: index 0 is the everyday tier, index 1 the complex one.
AIComposer::AIComposer(QWidget *parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)),
      m_error(ui::makeText({}, VarnelTheme::font(TextStyle::Footnote), NamedColor::VWarningText, this)),
      m_offline(new SymbolNote(QStringLiteral("wifi.slash"), panelTexts::offlineBanner(),
          VarnelTheme::font(TextStyle::Footnote), NamedColor::VInkSecondary, this)),
      m_field(new QuestionField(this)),
      m_send(makeRoundButton(QStringLiteral("arrow.up.circle.fill"), QStringLiteral("ai-send"), this)),
      m_stop(makeRoundButton(QStringLiteral("stop.circle.fill"), QStringLiteral("ai-stop"), this)),
      m_tiers(new SegmentedPicker(
          panelTexts::modelPicker(), {QString(), QString()}, VarnelTheme::font(TextStyle::Caption), this)),
      m_modelName(ui::makeText({}, VarnelTheme::font(TextStyle::Caption2), NamedColor::VInkTertiaryText, this))
{
    setObjectName(QStringLiteral("ai-composer-area"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    m_error->setObjectName(QStringLiteral("ai-error-line"));
    m_offline->setObjectName(QStringLiteral("ai-offline-banner"));
    m_tiers->setObjectName(QStringLiteral("ai-tier-picker"));
    m_modelName->setObjectName(QStringLiteral("ai-model-name"));
    m_stop->setAccessibleName(panelTexts::stop());

    m_column->addWidget(m_error);
    m_column->addWidget(m_offline);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The field takes all spare width. Send and Stop share the row because refresh shows just one
    // of them, and a hidden widget takes no room in a Qt layout.
    row->addWidget(m_field, 1, Qt::AlignBottom);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    row->addWidget(m_stop, 0, Qt::AlignBottom);
    m_column->addLayout(row);
    m_column->addWidget(m_tiers);
    m_column->addWidget(m_modelName);

    connect(m_field, &QuestionField::textChanged, this, [this] {
        // Send is updated first, so a slot on questionChanged already finds it matching the new
        // text.
        refreshSendEnabled();
        Q_EMIT questionChanged(m_field->text());
    });
    connect(m_send, &QAbstractButton::clicked, this, [this] {
        if (m_send->isEnabled())
            Q_EMIT sendRequested(m_field->text());
    });
    connect(m_stop, &QAbstractButton::clicked, this, &AIComposer::stopRequested);
    // Any index but 1 counts as everyday. The choice is not stored here: m_state.tier changes only
    // when the owner passes it back through setState.
    connect(m_tiers, &SegmentedPicker::chosen, this,
        [this](int index) { Q_EMIT tierChosen(index == 1 ? AIModelTier::complex : AIModelTier::everyday); });
    refresh();
}

void AIComposer::setState(const State &state)
{
    // Replaces the whole struct, so a field the caller leaves out returns to its default; an unset
    // errorText, for example, hides the error line.
    m_state = state;
    refresh();
}

QString AIComposer::question() const
{
    return m_field->text();
}

void AIComposer::setQuestion(const QString &question)
{
    m_field->setText(question);
}

void AIComposer::focusQuestion()
{
    m_field->editor()->setFocus(Qt::OtherFocusReason);
}

void AIComposer::releaseFocus()
{
    m_field->editor()->clearFocus();
}

void AIComposer::setTopRows(QWidget *toast, QWidget *tray, QWidget *quickActions)
{
    // The position advances only for rows that exist: with no toast, the tray goes to 0 and the
    // quick actions to 1, which pushes the error line to 2.
    int at = 0;
    for (QWidget *widget : {toast, tray, quickActions}) {
        if (widget)
            m_column->insertWidget(at++, widget);
    }
}

void AIComposer::refresh()
{
    const std::optional<AIConnection> &connection = m_state.send.connection;
    m_error->setText(m_state.errorText.value_or(QString()));
    m_error->setVisible(m_state.errorText.has_value());
    m_offline->setVisible(showsOfflineBanner(m_state.send));
    m_field->setPlaceholder(panelTexts::placeholder(m_state.componentIsPDF));

    const bool busy = m_state.send.busy;
    m_stop->setVisible(busy);
    m_send->setVisible(!busy);
    m_send->setAccessibleName(panelTexts::sendTo(connection ? connection->name : QString()));
    refreshSendEnabled();

    // Three cases: a distinct complex model shows the picker, a connection without one shows the
    // model name, and no connection hides both.
    const bool distinct = connection && connection->hasDistinctComplexModel();
    m_tiers->setVisible(distinct);
    m_modelName->setVisible(connection && !distinct);
    // Without a connection the old texts stay in the hidden widgets. The options are set before
    // the current index, so that the index applies to the new ones.
    if (connection) {
        m_tiers->setOptions({panelTexts::everydayOption(everydayModelName(*connection)),
            panelTexts::complexOption(complexModelName(*connection))});
        m_tiers->setCurrent(m_state.tier == AIModelTier::complex ? 1 : 0);
        m_modelName->setText(everydayModelName(*connection));
    }
}

// Trimming serves only this test: "  why? " enables Send and is sent with its spaces.
void AIComposer::refreshSendEnabled()
{
    // A blank question holds only white space and line breaks.
    m_send->setEnabled(!m_field->text().trimmed().isEmpty() && canSend(m_state.send));
}

} // namespace ai::panel
