/*
 * Shows the learner's status and note state, and takes the two actions that change them. Data
 * comes in through refresh, which reads the status and record from the model and updates the pill,
 * the note button and the menu. A menu choice is written straight to the model, while a click on
 * the note button is only passed on as noteRequested. The section does not listen to the model
 * here, so refresh has to be called after a change for the pill and note button to follow.
 */
#include "LernitStudySection.h"

#include "LearningStatusLabel.h"
#include "LernitDetailModel.h"
#include "LernitDetailTexts.h"
#include "LernitStudyRules.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/CardButton.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QMenu>

namespace study {

using learning::LernitLearningStatus;
using ui::NamedColor;
using ui::VarnelTheme;

namespace {

QString menuSymbol(LernitLearningStatus status)
{
    switch (status) {
    case LernitLearningStatus::InProgress:
        return QStringLiteral("play.circle");
    case LernitLearningStatus::Completed:
        return QStringLiteral("checkmark.circle");
    case LernitLearningStatus::NotStarted:
        // Leaves the switch for the plain circle below; without a default case, compilers can warn
        // when a new status is not handled.
        break;
    }
    return QStringLiteral("circle");
}

// A 46-point control face: a symbol and a text at the leading edge, room at the trailing edge.
ui::CardButton *studyFace(NamedColor fill, QHBoxLayout **row, QWidget *parent)
{
    auto *face = new ui::CardButton(fill, 14, parent);
    face->setMinimumHeight(46);
    // Fixed keeps the column from stretching the face beyond its size hint, while the minimum
    // above keeps it at least 46 high.
    face->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    *row = new QHBoxLayout(face);
    (*row)->setContentsMargins(14, 0, 14, 0);
    (*row)->setSpacing(8);
    return face;
}

} // namespace

LernitStudySection::LernitStudySection(LernitDetailModel &model, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VSurface, 18, parent), m_model(model)
{
    setObjectName(QStringLiteral("lernit-study-section"));
    setBorder(NamedColor::VControlBorder);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    m_header = new QGridLayout;
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setHorizontalSpacing(8);
    m_header->setVerticalSpacing(8);
    m_title = new ui::SymbolLabel(QStringLiteral("graduationcap.fill"), LernitDetailTexts::studyToolsTitle(),
        VarnelTheme::font(17, QFont::DemiBold), NamedColor::VInk, this);
    m_status = new LearningStatusLabel(LernitLearningStatus::NotStarted, this);
    m_status->setObjectName(QStringLiteral("lernit-status-pill"));
    // The grid is still empty here; arrangeHeader places the title and pill in it, once their
    // widths can be compared.
    column->addLayout(m_header);

    QHBoxLayout *menuRow = nullptr;
    m_menuFace = studyFace(NamedColor::VAccentSoft, &menuRow, this);
    m_menuFace->setObjectName(QStringLiteral("lernit-progress-menu"));
    m_menuFace->setAccessibleName(LernitDetailTexts::studyStatus());
    const QFont faceFont = VarnelTheme::font(15, QFont::DemiBold);
    menuRow->addWidget(new ui::SymbolLabel(
        QStringLiteral("chart.bar"), LernitDetailTexts::studyStatus(), faceFont, NamedColor::VAccentText, m_menuFace));
    menuRow->addStretch(1);
    menuRow->addWidget(
        new ui::SymbolView(QStringLiteral("chevron.up.chevron.down"), 13, NamedColor::VAccentText, m_menuFace));
    m_menu = new QMenu(m_menuFace);
    m_menu->setObjectName(QStringLiteral("lernit-progress-menu-items"));
    connect(m_menuFace, &QAbstractButton::clicked, this, [this] {
        // Filled again just before opening, so the tick matches the model even if no refresh came
        // since the last change.
        fillMenu();
        // Opens with its corner at the bottom left of the face. popup returns at once, so the
        // choice arrives later through the action's signal.
        m_menu->popup(m_menuFace->mapToGlobal(QPoint(0, m_menuFace->height())));
    });
    column->addWidget(m_menuFace);

    QHBoxLayout *noteRow = nullptr;
    m_note = studyFace(NamedColor::VSurfaceMuted, &noteRow, this);
    m_note->setObjectName(QStringLiteral("lernit-note-button"));
    m_note->setBorder(NamedColor::VControlBorder);
    noteRow->addWidget(new ui::SymbolView(QStringLiteral("square.and.pencil"), 16, NamedColor::VInk, m_note));
    m_noteText = ui::makeText({}, faceFont, NamedColor::VInk, 1, m_note);
    // The stretch gives the text all spare width, which pushes the handwriting mark to the
    // trailing edge.
    noteRow->addWidget(m_noteText, 1, Qt::AlignVCenter);
    m_handwriting = new ui::SymbolView(QStringLiteral("pencil.tip"), 16, NamedColor::VInk, m_note);
    m_handwriting->setObjectName(QStringLiteral("lernit-note-handwriting-mark"));
    m_handwriting->setAccessibleName(LernitDetailTexts::includesHandwriting());
    noteRow->addWidget(m_handwriting);
    connect(m_note, &QAbstractButton::clicked, this, &LernitStudySection::noteRequested);
    column->addWidget(m_note);

    column->addWidget(ui::makeText(LernitDetailTexts::privacyLine(), VarnelTheme::font(ui::TextStyle::Caption),
        NamedColor::VInkSecondary, 0, this));
    fillMenu();
    // Comes last because it touches the pill, note text, mark and menu, and it also places the
    // header for the first time.
    refresh();
}

void LernitStudySection::refresh()
{
    m_status->setStatus(m_model.learningStatus());
    const auto record = m_model.record();
    const QString title = LernitDetailTexts::noteButton(LernitStudyRules::hasPersonalNote(record));
    m_noteText->setText(title);
    m_handwriting->setVisible(LernitStudyRules::hasHandwriting(record));
    // An open menu is left alone, since filling it would delete the items the learner is choosing
    // from; the next click fills it anew.
    if (!m_menu->isVisible())
        fillMenu();
    // The mark's meaning is joined to the button's own name, so that it is read out together with
    // the title.
    m_note->setAccessibleName(
        m_handwriting->isHidden() ? title : title + QStringLiteral(", ") + LernitDetailTexts::includesHandwriting());
    // A new status text can change the pill's width, and with it whether the header fits in one
    // row.
    arrangeHeader();
}

void LernitStudySection::fillMenu()
{
    // Deletes the old actions, which the menu owns, and their connections with them, so repeated
    // fills never leave duplicates.
    m_menu->clear();
    const LernitLearningStatus current = m_model.learningStatus();
    for (LernitLearningStatus status : learning::allLearningStatuses()) {
        const QString symbol = status == current ? QStringLiteral("checkmark") : menuSymbol(status);
        QAction *item = m_menu->addAction(LernitDetailTexts::statusText(status));
        item->setObjectName(QStringLiteral("lernit-status-") + learning::rawValue(status));
        // The image is drawn with the theme colour and pixel ratio of this moment; a change of
        // either shows after the next fill.
        item->setIcon(QIcon(QPixmap::fromImage(
            ui::symbolImage(symbol, 16, VarnelTheme::color(NamedColor::VInk), devicePixelRatioF()))));
        // Keeps the symbol's name with the item, as it cannot be read back from the icon.
        item->setData(symbol);
        // The status is captured by value because the loop variable is gone by the time the item
        // is chosen.
        connect(item, &QAction::triggered, this, [this, status] { m_model.setStatus(status); });
    }
}

QString LernitStudySection::noteTitle() const
{
    return m_noteText->text();
}

bool LernitStudySection::showsHandwritingMark() const
{
    return !m_handwriting->isHidden();
}

void LernitStudySection::resizeEvent(QResizeEvent *event)
{
    ui::RoundedSurface::resizeEvent(event);
    arrangeHeader();
}

// Puts the pill beside the title when both fit, else below it. The 32 is the two side margins of
// 16, and the 8 is the grid's spacing. At width 300 there are 268 available: a title of 180 and a
// pill of 80 need exactly 268 and share a row, while a pill of 90 needs 278 and is stacked.
void LernitStudySection::arrangeHeader()
{
    const int available = width() - 32;
    const bool stacked = width() > 0 && m_title->sizeHint().width() + 8 + m_status->sizeHint().width() > available;
    // Most resizes do not change the outcome, and stopping here spares a new layout pass.
    // m_arranged lets the first call through, when nothing is placed yet.
    if (m_arranged && stacked == m_stacked)
        return;
    m_arranged = true;
    m_stacked = stacked;
    // Takes both out of their old cells before they are added again; the widgets themselves stay
    // alive and keep their parent.
    m_header->removeWidget(m_title);
    m_header->removeWidget(m_status);
    if (stacked) {
        m_header->addWidget(m_title, 0, 0, Qt::AlignLeft);
        m_header->addWidget(m_status, 1, 0, Qt::AlignLeft);
        m_header->setColumnStretch(0, 1);
        m_header->setColumnStretch(1, 0);
    } else {
        m_header->addWidget(m_title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_header->addWidget(m_status, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
        // The title's column takes the spare width, which keeps the pill at the right edge.
        m_header->setColumnStretch(0, 1);
        m_header->setColumnStretch(1, 0);
    }
}

} // namespace study
