#pragma once

// LibraryView: the Library section with its four sub-sections (bookmarks, details, files, notes);
// the selected one starts as bookmarks. When the view appears, and whenever the router's pending
// Library section changes, a pending sub-section becomes the selected one and the pending one is
// set back to none. It shows the sub-section picker.
// Identifiers of the picker's buttons: "library-section-" followed by the sub-section in lower case.
// Thread: GUI thread. The router is not owned.

#include "ui/AppRouter.h"
#include "ui/views/ScreenPlaceholder.h"

#include <QPointer>

class QButtonGroup;

namespace screens {

class LibraryView : public ui::ScreenPlaceholder
{
    Q_OBJECT
public:
    explicit LibraryView(ui::AppRouter &router, QWidget *parent = nullptr);

    ui::AppRouter::LibrarySection selectedSection() const { return m_selected; }
    void setSelectedSection(ui::AppRouter::LibrarySection section);

Q_SIGNALS:
    void selectedSectionChanged(ui::AppRouter::LibrarySection section);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takePendingSection();

    QPointer<ui::AppRouter> m_router;
    ui::AppRouter::LibrarySection m_selected = ui::AppRouter::LibrarySection::Bookmarks;
    QButtonGroup *m_buttons;
};

} // namespace screens
