#pragma once

// LibrarySectionPicker: the Library's section picker ("Library section"): one entry per section in
// order (Bookmarks, Details, Files, Notes), each its title with its symbol. At the standard text
// sizes it is a segmented control (segments "library-section-<title in lower case>"); at the
// accessibility text sizes it is a button that opens a pop-up menu ("library-section-menu").
// Arrow keys move between segments; Return and Space choose.
//
// Thread: GUI thread. Signals: sectionChosen when the learner picks a section (not when set).

#include "ui/AppRouter.h"

#include <QWidget>

class QButtonGroup;
class QMenu;
class QPushButton;

namespace learner {

class LibrarySectionPicker : public QWidget
{
    Q_OBJECT
public:
    enum class Form { Segmented, Menu };

    explicit LibrarySectionPicker(Form form, QWidget *parent = nullptr);

    static QString title(ui::AppRouter::LibrarySection section);
    static QString symbol(ui::AppRouter::LibrarySection section);

    Form form() const { return m_form; }
    ui::AppRouter::LibrarySection section() const { return m_section; }
    void setSection(ui::AppRouter::LibrarySection section);
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void sectionChosen(ui::AppRouter::LibrarySection section);

private:
    Form m_form;
    ui::AppRouter::LibrarySection m_section = ui::AppRouter::LibrarySection::Bookmarks;
    QButtonGroup *m_segments = nullptr;
    QPushButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
};

} // namespace learner
