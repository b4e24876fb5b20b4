#pragma once

// LernitDetailView: the page of one Lernit, pushed onto the navigation stack of the screen that
// opens it. It shows the Lernit's title, instructor and description, a back button with the
// caller's label and a link to its page on the platform's web site.
// Thread: GUI thread.

#include "LernitCourseContext.h"
#include "ui/views/ScreenPlaceholder.h"
#include "catalogue/Lernit.h"

#include <optional>


namespace study {

class ExternalWebPageOpener;

class LernitDetailView : public ui::ScreenPlaceholder
{
    Q_OBJECT
public:
    LernitDetailView(const catalogue::Lernit &lernit, const QString &backButtonLabel,
        std::optional<LernitCourseContext> courseContext = std::nullopt,
        std::optional<qint64> resumeComponentID = std::nullopt, QWidget *parent = nullptr);

    const catalogue::Lernit &lernit() const { return m_lernit; }
    const std::optional<LernitCourseContext> &courseContext() const { return m_courseContext; }
    const std::optional<qint64> &resumeComponentID() const { return m_resumeComponentID; }

private:
    catalogue::Lernit m_lernit;
    std::optional<LernitCourseContext> m_courseContext;
    std::optional<qint64> m_resumeComponentID;
    ExternalWebPageOpener *m_opener;
};

} // namespace study
