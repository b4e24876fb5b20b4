/*
 * Builds a two-row bar, an optional search field above a row of step and completion buttons, and
 * wires the controls' input to the bar's own signals. Calls from the owner travel the other way,
 * through setters that change only what is drawn or enabled. No study state is stored here beyond
 * what the child widgets hold, so a click changes nothing on screen until the owner answers
 * through a setter.
 */
#include "StudyBar.h"

#include "CompletionButton.h"
#include "StudyViewerTexts.h"
#include "ui/VarnelTheme.h"
#include "ui/views/SearchField.h"
#include "ui/views/SymbolButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace study {

StudyBar::StudyBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("component-study-bar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 11, 16, 10); // the hairline takes the first point
    column->setSpacing(8);

    ui::SearchField::Style style;
    style.prompt = texts::searchThisDocument();
    style.fieldIdentifier = QStringLiteral("component-pdf-search-field");
    style.accessibleName = texts::searchThisDocument();
    style.font = ui::VarnelTheme::font(ui::TextStyle::Body);
    m_searchField = new ui::SearchField(style, this);
    // Starts hidden; the layout gives a hidden widget no room, so the bar is one row high until
    // the field is shown.
    m_searchField->hide();
    connect(m_searchField, &ui::SearchField::textEdited, this, &StudyBar::searchTermEdited);
    connect(m_searchField->lineEdit(), &QLineEdit::returnPressed, this, &StudyBar::searchSubmitted);
    // The handler empties the field first, then reports the empty term itself, so the owner's term
    // follows the field.
    connect(m_searchField, &ui::SearchField::clearRequested, this, [this] {
        m_searchField->setText({});
        Q_EMIT searchTermEdited({});
    });
    column->addWidget(m_searchField);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_previous = new ui::SymbolButton(ui::SymbolButton::Content::SymbolOnly, QStringLiteral("chevron.left"),
        texts::previous(), ui::NamedColor::VAccentText, this);
    m_previous->setObjectName(QStringLiteral("component-previous"));
    m_previous->setAccessibleName(texts::previousComponent());
    m_previous->setSquareFrame(44);
    connect(m_previous, &QAbstractButton::clicked, this, &StudyBar::previousClicked);
    row->addWidget(m_previous);
    m_completion = new CompletionButton(this);
    // Sends the state shown at the moment of the click, not the wanted one: a button showing
    // complete sends true.
    connect(m_completion, &QAbstractButton::clicked, this,
        [this] { Q_EMIT completionClicked(m_completion->isComplete()); });
    row->addWidget(m_completion, 1);
    m_next = new ui::SymbolButton(ui::SymbolButton::Content::SymbolOnly, QStringLiteral("chevron.right"), texts::next(),
        ui::NamedColor::VAccentText, this);
    m_next->setObjectName(QStringLiteral("component-next"));
    m_next->setAccessibleName(texts::nextComponent());
    m_next->setSquareFrame(44);
    connect(m_next, &QAbstractButton::clicked, this, &StudyBar::nextClicked);
    row->addWidget(m_next);
    column->addLayout(row);
}

void StudyBar::setSearchFieldShown(bool shown)
{
    // isVisibleTo ignores whether the bar itself is on screen, so a repeated call returns here
    // even before the window shows, and focus is taken only on a real change.
    if (shown == m_searchField->isVisibleTo(this))
        return;
    m_searchField->setVisible(shown);
    if (shown)
        m_searchField->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void StudyBar::setSearchTerm(const QString &term)
{
    // Equal text is left alone because setting a line edit's text moves its cursor to the end,
    // which would disturb typing mid-word when the owner echoes the term back.
    if (m_searchField->text() != term)
        m_searchField->setText(term);
}

QLineEdit *StudyBar::searchLineEdit() const
{
    return m_searchField->lineEdit();
}

void StudyBar::setStepsEnabled(bool previous, bool next)
{
    m_previous->setEnabled(previous);
    m_next->setEnabled(next);
}

void StudyBar::setComplete(bool complete)
{
    m_completion->setComplete(complete);
}

void StudyBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::VarnelTheme::color(ui::NamedColor::VSurface));
    // Drawn after the background, which would otherwise cover it.
    painter.fillRect(QRect(0, 0, width(), 1), ui::VarnelTheme::color(ui::NamedColor::VDivider));
}

} // namespace study
