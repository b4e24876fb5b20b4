/*
 * Reports what the learner types and leaves the clearing to its owner. Typing goes out as
 * textEdited; a text set from code only refreshes the clear button. The clear button and Escape
 * both end in clearRequested, which leaves the text as it is: the owner empties the field with
 * setText, and that change hides the button again.
 */
#include "SearchField.h"

#include "SymbolButton.h"
#include "ui/VarnelTheme.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

using ui::NamedColor;

SearchField::SearchField(const Style &style, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VSurfaceMuted, 14, parent), m_edit(new QLineEdit(this)),
      m_clear(new SymbolButton(QStringLiteral("xmark.circle.fill"), 17, NamedColor::VInkTertiary, QSize(44, 44), this)),
      m_magnifier(new ui::SymbolView(QStringLiteral("magnifyingglass"), 17, NamedColor::VInkSecondary, this))
{
    setBorder(NamedColor::VControlBorder);
    setMinimumHeight(style.minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The overhang is taken out of the trailing inset, so the button reaches nearer the edge: 12
    // less 8 leaves 4, and an overhang larger than the inset stops at 0.
    row->setContentsMargins(12, 2, std::max(0, style.trailingInset - style.clearOverhang), 2);
    row->setSpacing(8);
    m_magnifier->setObjectName(QStringLiteral("search-magnifier"));
    row->addWidget(m_magnifier, 0, Qt::AlignVCenter);

    m_edit->setObjectName(style.fieldIdentifier);
    m_edit->setAccessibleName(style.accessibleName.isEmpty() ? style.prompt : style.accessibleName);
    m_edit->setPlaceholderText(style.prompt);
    m_edit->setFrame(false);
    m_edit->setFont(style.font);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
    m_edit->setMinimumHeight(style.minimumHeight - 4);
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);

    m_clear->setObjectName(QStringLiteral("search-clear-button"));
    m_clear->setAccessibleName(tr("Clear search"));
    // Tab reaches the button, but a mouse click on it leaves the keyboard in the text field.
    m_clear->setFocusPolicy(Qt::TabFocus);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    // Hidden buttons keep their place so the text does not jump when the clear button appears.
    QSizePolicy keep = m_clear->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_clear->setSizePolicy(keep);

    // QLineEdit sends textEdited for the learner's edits only, while textChanged below also covers
    // setText. The button is brought up to date before the signal goes out, so listeners find both
    // in step.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        updateClear();
        Q_EMIT textEdited(text);
    });
    connect(m_edit, &QLineEdit::textChanged, this, &SearchField::updateClear);
    connect(m_clear, &QAbstractButton::clicked, this, &SearchField::clearRequested);
    applyColors();
    updateClear();
}

QString SearchField::text() const
{
    return m_edit->text();
}

// An equal text is left alone, as QLineEdit::setText would move the cursor to the end and drop the
// undo history; an owner may thus echo back what textEdited reported.
void SearchField::setText(const QString &text)
{
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void SearchField::setActive(bool active)
{
    m_active = active;
    m_magnifier->setColor(active ? NamedColor::VAccentText : NamedColor::VInkSecondary);
}

void SearchField::updateClear()
{
    m_clear->setVisible(!m_edit->text().isEmpty());
}

void SearchField::changeEvent(QEvent *event)
{
    ui::RoundedSurface::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

// Sees the line edit's keys before the line edit does. With text present, Escape is used up here;
// with an empty field it passes on as usual.
bool SearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && !m_edit->text().isEmpty()) {
            Q_EMIT clearRequested();
            return true;
        }
    }
    return ui::RoundedSurface::eventFilter(watched, event);
}

void SearchField::applyColors()
{
    QPalette colors = m_edit->palette();
    colors.setColor(QPalette::Text, ui::VarnelTheme::color(NamedColor::VInk));
    colors.setColor(QPalette::PlaceholderText, ui::VarnelTheme::color(NamedColor::VInkSecondary));
    colors.setColor(QPalette::Highlight, ui::VarnelTheme::color(NamedColor::VAccent));
    colors.setColor(QPalette::HighlightedText, ui::VarnelTheme::color(NamedColor::VOnBrand));
    colors.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(colors);
}

} // namespace ui
