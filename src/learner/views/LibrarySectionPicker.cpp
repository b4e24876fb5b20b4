/*
 * Lets the learner choose one Library section through one of two shapes, fixed at construction: a
 * row of segments or a button with a pop-up menu. The constructor fills the pointers of the chosen
 * shape and leaves the others null, and setSection() tells the shapes apart by whether m_segments
 * is set. A click runs setSection() first and then emits sectionChosen, so a listener that reads
 * section() already sees the new value. A call to setSection() from code updates the same state
 * without the signal.
 */
#include "LibrarySectionPicker.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/PushButton.h"
#include "ui/views/SegmentedControl.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QMenu>
#include <QPushButton>

namespace learner {

LibrarySectionPicker::LibrarySectionPicker(Form form, QWidget *parent) : QWidget(parent), m_form(form)
{
    setAccessibleName(tr("Library section"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (form == Form::Segmented) {
        auto *surface = new ui::SegmentedControl(ui::NamedColor::VCanvas, 11, this);
        m_segments = surface->group();
        for (const ui::AppRouter::LibrarySection section : ui::AppRouter::allLibrarySections) {
            ui::SegmentButton *segment = surface->addSegment(
                title(section), symbol(section), ui::VarnelTheme::font(13, QFont::DemiBold), int(section));
            segment->setObjectName(QStringLiteral("library-section-") + title(section).toLower());
        }
        // The section's integer value is the button id, so this lookup finds the segment added
        // above for m_section. Checking a button in code does not emit idClicked, so nothing is
        // announced during construction.
        m_segments->button(int(m_section))->setChecked(true);
        connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) {
            setSection(ui::AppRouter::LibrarySection(id));
            Q_EMIT sectionChosen(m_section);
        });
        outer->addWidget(surface);
        return;
    }
    m_menuButton = new ui::PushButton(this);
    m_menuButton->setObjectName(QStringLiteral("library-section-menu"));
    m_menuButton->setAccessibleName(tr("Library section"));
    m_menuButton->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    m_menu = new QMenu(m_menuButton);
    m_menu->setObjectName(QStringLiteral("library-section-menu-list"));
    // A QActionGroup is exclusive by default, so choosing one section takes the check mark off the
    // previous one.
    auto *actions = new QActionGroup(m_menu);
    for (const ui::AppRouter::LibrarySection section : ui::AppRouter::allLibrarySections) {
        QAction *action
            = m_menu->addAction(QIcon(QPixmap::fromImage(ui::symbolImage(symbol(section), 16,
                                    ui::VarnelTheme::color(ui::NamedColor::VAccentText), devicePixelRatioF()))),
                title(section));
        action->setObjectName(QStringLiteral("library-section-") + title(section).toLower());
        action->setCheckable(true);
        action->setData(int(section));
        actions->addAction(action);
        connect(action, &QAction::triggered, this, [this, section] {
            setSection(section);
            Q_EMIT sectionChosen(section);
        });
    }
    m_menuButton->setMenu(m_menu);
    outer->addWidget(m_menuButton);
    // Gives the button its first text, symbol and check mark, which nothing above has set.
    setSection(m_section);
}

QString LibrarySectionPicker::title(ui::AppRouter::LibrarySection section)
{
    // The sections' own names, shown as they are.
    return ui::AppRouter::rawValue(section);
}

QString LibrarySectionPicker::symbol(ui::AppRouter::LibrarySection section)
{
    switch (section) {
    case ui::AppRouter::LibrarySection::Bookmarks:
        return QStringLiteral("bookmark.fill");
    case ui::AppRouter::LibrarySection::Details:
        return QStringLiteral("arrow.down.circle.fill");
    case ui::AppRouter::LibrarySection::Files:
        return QStringLiteral("internaldrive.fill");
    case ui::AppRouter::LibrarySection::Notes:
        return QStringLiteral("note.text");
    }
    return {};
}

void LibrarySectionPicker::setSection(ui::AppRouter::LibrarySection section)
{
    m_section = section;
    if (m_segments) {
        m_segments->button(int(section))->setChecked(true);
        for (QAbstractButton *button : m_segments->buttons())
            button->update();
        return;
    }
    m_menuButton->setText(title(section));
    // A dynamic property does not repaint a plain widget when it changes, so the update() below
    // asks for it.
    m_menuButton->setProperty(ui::VarnelButtonStyle::symbolProperty, symbol(section));
    m_menuButton->update();
    // The action whose stored integer equals the section's gets the check mark; the others lose
    // it.
    for (QAction *action : m_menu->actions())
        action->setChecked(action->data().toInt() == int(section));
}

} // namespace learner
