/*
 * Lays out one clickable card: a leading symbol, title above message, and a trailing spinner or
 * retry symbol. The constructor makes the children with empty texts, and setState() is the one
 * place that fills them in. The flags themselves are not stored; the getters read the answer back
 * from the child widgets.
 */
#include "SavedDetailsToggle.h"

#include "LernitDetailTexts.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>

namespace study {

using ui::NamedColor;

SavedDetailsToggle::SavedDetailsToggle(QWidget *parent) : ui::CardButton(NamedColor::VSurface, 18, parent)
{
    setObjectName(QStringLiteral("offline-toggle-button"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(13);
    m_symbol = new ui::SymbolView(QStringLiteral("arrow.down.circle.fill"), 20, NamedColor::VAccent, this);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new ui::ClampedText({}, this);
    m_title->setFont(ui::VarnelTheme::font(15, QFont::Bold));
    m_title->setColor(NamedColor::VInk);
    m_title->setObjectName(QStringLiteral("offline-toggle-title"));
    texts->addWidget(m_title);
    m_message = new ui::ClampedText({}, this);
    m_message->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
    m_message->setColor(NamedColor::VInkSecondary);
    m_message->setLineSpacing(2);
    m_message->setObjectName(QStringLiteral("offline-toggle-message"));
    texts->addWidget(m_message);
    row->addLayout(texts, 1);
    m_spinner = new ui::ActivityIndicator(NamedColor::VAccent, 16, this);
    row->addWidget(m_spinner, 0, Qt::AlignTop);
    m_retry = new ui::SymbolView(QStringLiteral("arrow.clockwise.circle.fill"), 20, NamedColor::VAccent, this);
    row->addWidget(m_retry, 0, Qt::AlignTop);
    // Needs the five children above, and gives the card valid texts before the first outside call.
    setState(false, false, false);
}

// The flags are independent. For example, saved with a failed cover gives the check mark in the
// success colour, the retry symbol and the plain control border.
void SavedDetailsToggle::setState(bool saved, bool coverDownloading, bool coverFailed)
{
    m_symbol->setSymbol(saved ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("arrow.down.circle.fill"));
    m_symbol->setColor(saved ? NamedColor::VSuccess : NamedColor::VAccent);
    m_title->setText(LernitDetailTexts::savedDetailsTitle(saved, coverDownloading, coverFailed));
    m_message->setText(LernitDetailTexts::savedDetailsMessage(saved, coverDownloading, coverFailed));
    m_spinner->setVisible(coverDownloading);
    // The spinner has precedence: with downloading and failed both true, only the spinner shows,
    // so the two never appear together.
    m_retry->setVisible(!coverDownloading && coverFailed);
    // The success border needs both a saved state and a cover that did not fail; a cover still
    // downloading does not prevent it.
    if (!saved || coverFailed)
        setBorder(NamedColor::VControlBorder);
    else
        setBorder(NamedColor::VSuccess, 0.55);
    // Read back from the labels, so this has to follow the two setText() calls above or it would
    // announce the previous state.
    setAccessibleName(m_title->text());
    setAccessibleDescription(m_message->text());
    setToolTip(LernitDetailTexts::savedDetailsHint(saved, coverFailed));
    setEnabled(!coverDownloading);
}

QString SavedDetailsToggle::title() const
{
    return m_title->text();
}

QString SavedDetailsToggle::message() const
{
    return m_message->text();
}

QString SavedDetailsToggle::symbol() const
{
    return m_symbol->symbol();
}

// isHidden() reflects the card's own choice even while the card or its window is not on screen.
bool SavedDetailsToggle::showsSpinner() const
{
    return !m_spinner->isHidden();
}

bool SavedDetailsToggle::showsRetrySymbol() const
{
    return !m_retry->isHidden();
}

} // namespace study
