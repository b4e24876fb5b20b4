#pragma once

// ChapterRow: one chapter of a Course page: its number on a soft accent circle, the chapter's
// title (plain text of the platform's HTML), its facts (minutes, components, and "Passed" or
// "Enrolled" from the session store), and a chevron; the whole row opens the chapter. The status
// follows the session store live. Identifier "course-chapter-<id>".
// Thread: GUI thread. The store is not owned and must outlive the row.

#include "CourseStanding.h"
#include "catalogue/LinkedLernit.h"
#include "ui/views/CardButton.h"

namespace account {
class AuthenticationStore;
}

namespace screens {

class ChapterRow : public ui::CardButton
{
    Q_OBJECT
public:
    ChapterRow(account::AuthenticationStore &store, const catalogue::LinkedLernit &chapter, int number,
        QWidget *parent = nullptr);

    const catalogue::LinkedLernit &chapter() const { return m_chapter; }
    StandingBadge badge() const { return m_badge; }
    // The facts in order ("12 min", "3 components", "Passed").
    QStringList facts() const;

private:
    void followStore();

    account::AuthenticationStore &m_store;
    catalogue::LinkedLernit m_chapter;
    QString m_title;
    QStringList m_fixedFacts;
    StandingBadge m_badge = StandingBadge::None;
    QWidget *m_facts = nullptr;
    QWidget *m_status = nullptr;
};

} // namespace screens
