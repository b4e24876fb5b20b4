/*
 * Builds all the widgets a component row can need once, then shows, hides and relabels them as its
 * state changes. The constructor lays them out and ends by applying an empty state; after that
 * setState is the one place that alters them. Clicks change nothing in the row itself: they go out
 * as signals with the component, and the row looks different once a new state is set.
 */
#include "ComponentRow.h"

#include "LernitDetailTexts.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace study {

using ui::NamedColor;
using ui::VarnelTheme;

ComponentRow::ComponentRow(const catalogue::LernitComponent &component, QWidget *parent)
    : QWidget(parent), m_component(component)
{
    const QString id = QString::number(component.id);
    setObjectName(QStringLiteral("component-row-") + id);
    auto *column = new QVBoxLayout(this);
    // The bottom margin is one more than the top, which leaves the last pixel line free for the
    // divider drawn in paintEvent.
    column->setContentsMargins(0, 10, 0, 11);
    column->setSpacing(10);

    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    auto *kindSymbol = new ui::SymbolView(component.symbolName(), 20, NamedColor::VAccent, this);
    kindSymbol->setFrame(QSize(28, 24));
    first->addWidget(kindSymbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title
        = ui::makeText(component.displayTitle(), VarnelTheme::font(15, QFont::DemiBold), NamedColor::VInk, 0, this);
    title->setObjectName(QStringLiteral("component-title-") + id);
    texts->addWidget(title);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    const QFont caption = VarnelTheme::font(ui::TextStyle::Caption);
    m_kind = ui::makeText(component.kindLabel(), caption, NamedColor::VInkSecondary, 1, this);
    // With the Maximum policy a fact does not grow beyond its text, so the stretch at the end of
    // the line takes the spare width and the facts stay together on the left.
    m_kind->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    facts->addWidget(m_kind);
    m_size = ui::makeText({}, caption, NamedColor::VInkSecondary, 1, this);
    m_size->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    facts->addWidget(m_size);
    m_offline = new ui::SymbolLabel(
        QStringLiteral("checkmark.circle.fill"), LernitDetailTexts::offline(), caption, NamedColor::VSuccess, this);
    facts->addWidget(m_offline);
    m_completed = new ui::SymbolLabel(
        QStringLiteral("checkmark.seal.fill"), LernitDetailTexts::completed(), caption, NamedColor::VSuccess, this);
    facts->addWidget(m_completed);
    facts->addStretch(1);
    texts->addLayout(facts);
    first->addLayout(texts, 1);
    column->addLayout(first);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_open = new ui::PushButton(this);
    m_open->setObjectName(QStringLiteral("component-open-") + id);
    m_open->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    connect(m_open, &QPushButton::clicked, this, [this] { Q_EMIT openRequested(m_component); });
    actions->addWidget(m_open);
    m_download = new ui::PushButton(this);
    m_download->setObjectName(QStringLiteral("component-download-") + id);
    m_download->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    // A layout inside the button keeps the spinner centred on it whatever size the button gets.
    auto *spinnerRow = new QHBoxLayout(m_download);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    m_spinner = new ui::ActivityIndicator(NamedColor::VAccentText, 16, m_download);
    spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_download, &QPushButton::clicked, this, [this] { Q_EMIT downloadRequested(m_component); });
    actions->addWidget(m_download);
    m_streaming = new ui::SymbolLabel(QStringLiteral("wifi"), LernitDetailTexts::streamingOnly(),
        VarnelTheme::font(13, QFont::DemiBold), NamedColor::VInkSecondary, this);
    m_streaming->setObjectName(QStringLiteral("component-streaming-") + id);
    actions->addWidget(m_streaming);
    column->addLayout(actions);
    // Hides the parts that have no content yet, so a row shown before its section sets a state has
    // neither buttons nor status marks.
    setState({});
}

void ComponentRow::setState(const ComponentRowState &state)
{
    // m_applied lets the constructor's call through: the empty state equals the initial m_state,
    // and without the flag that call would return here and leave every widget visible.
    if (m_applied && state == m_state)
        return;
    m_applied = true;
    m_state = state;
    m_size->setText(state.size.value_or(QString()));
    m_size->setVisible(state.size.has_value());
    m_offline->setVisible(state.offline);
    m_completed->setVisible(state.completed);
    m_open->setVisible(state.hasOpenButton);
    // Without an open button the old title and symbol stay on the hidden button; they are replaced
    // before it is shown again.
    if (state.hasOpenButton) {
        m_open->setText(state.openTitle);
        m_open->setProperty(ui::VarnelButtonStyle::symbolProperty, state.openSymbol);
        m_open->setAccessibleName(state.openTitle + QLatin1Char(' ') + m_component.displayTitle());
        // Setting a dynamic property does not repaint a widget by itself, so a change of symbol
        // alone needs this call.
        m_open->update();
    }
    // Downloading keeps the button visible but disabled, with the spinner in place of its text and
    // symbol. Button shows it enabled with both, StreamingOnly swaps it for the note, and None
    // hides button, spinner and note alike.
    const bool downloading = state.download == ComponentRowState::Download::Downloading;
    const bool downloadButton = downloading || state.download == ComponentRowState::Download::Button;
    m_download->setVisible(downloadButton);
    m_download->setEnabled(!downloading);
    m_download->setText(downloading ? QString() : LernitDetailTexts::download());
    m_download->setProperty(
        ui::VarnelButtonStyle::symbolProperty, downloading ? QString() : QStringLiteral("arrow.down.circle.fill"));
    // The button has no text while downloading, so the accessible name is what still tells a
    // screen reader which download is running.
    m_download->setAccessibleName(downloading ? LernitDetailTexts::downloadingLabel(m_component.displayTitle())
                                              : LernitDetailTexts::downloadLabel(m_component.displayTitle()));
    m_spinner->setVisible(downloading);
    m_streaming->setVisible(state.download == ComponentRowState::Download::StreamingOnly);
}

QStringList ComponentRow::facts() const
{
    // Reads the state rather than the widgets' visibility, because a child of a row that is not on
    // screen counts as not visible. With a size, offline set and completed unset, the result is
    // kind, size and the offline text.
    QStringList shown {m_kind->text()};
    if (m_state.size)
        shown.append(*m_state.size);
    if (m_state.offline)
        shown.append(m_offline->text());
    if (m_state.completed)
        shown.append(m_completed->text());
    return shown;
}

void ComponentRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), VarnelTheme::color(NamedColor::VDivider));
}

} // namespace study
