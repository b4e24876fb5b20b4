/*
 * Shows one checkable button per Library section and keeps the buttons, m_selected and the change
 * signal in step. Clicks and requests from the router both end in setSelectedSection, the one
 * place where the selection changes.
 */
#include "LibraryView.h"

#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QPushButton>

namespace screens {

LibraryView::LibraryView(ui::AppRouter &router, QWidget *parent)
    : ui::ScreenPlaceholder(
        tr("Library"), tr("Your bookmarks, saved details, downloaded files and notes will appear here."), parent),
      m_router(&router), m_buttons(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("library-view"));
    auto *picker = new QHBoxLayout;
    picker->setSpacing(12);
    for (const ui::AppRouter::LibrarySection section : ui::AppRouter::allLibrarySections) {
        const QString raw = ui::AppRouter::rawValue(section);
        auto *button = new QPushButton(raw, this);
        button->setObjectName(QStringLiteral("library-section-") + raw.toLower());
        button->setCheckable(true);
        button->setStyle(ui::VarnelSecondaryButtonStyle::shared());
        // The section's number serves as the button's id, which is how clicks and selections find
        // each other.
        m_buttons->addButton(button, int(section));
        picker->addWidget(button);
    }
    // Checks and styles the starting button; as the section equals m_selected, no signal is sent.
    setSelectedSection(m_selected);
    connect(m_buttons, &QButtonGroup::idClicked, this,
        [this](int id) { setSelectedSection(ui::AppRouter::LibrarySection(id)); });
    content()->addLayout(picker);
    connect(m_router, &ui::AppRouter::pendingLibrarySectionChanged, this, &LibraryView::takePendingSection);
}

// The section must have a button in the group. Checking it unchecks the previous one, as the group
// is exclusive, and does not emit idClicked, so there is no loop.
void LibraryView::setSelectedSection(ui::AppRouter::LibrarySection section)
{
    m_buttons->button(int(section))->setChecked(true);
    for (QAbstractButton *button : m_buttons->buttons())
        button->setStyle(m_buttons->id(button) == int(section)
                ? static_cast<QStyle *>(ui::VarnelPrimaryButtonStyle::shared())
                : static_cast<QStyle *>(ui::VarnelSecondaryButtonStyle::shared()));
    if (section == m_selected)
        return;
    m_selected = section;
    Q_EMIT selectedSectionChanged(section);
}

void LibraryView::showEvent(QShowEvent *event)
{
    ui::ScreenPlaceholder::showEvent(event);
    // Picks up a request made while the view was hidden.
    takePendingSection();
}

void LibraryView::takePendingSection()
{
    // Only the Library on screen takes the request; one that was left (and waits to be deleted)
    // must not consume it.
    if (!isVisible() || !m_router || !m_router->pendingLibrarySection())
        return;
    if (const auto pending = m_router->takePendingLibrarySection())
        setSelectedSection(*pending);
}

} // namespace screens
