#pragma once

// HomeModel: what the Home page shows, read from the stores when asked: the Lernit for an id, the
// progress text of a Lernit row, the continue-learning target, the enrolled, recently opened and
// offline lists, the featured picks and the catalogue summary; and the loads the page starts.
//
// Signals name the block that needs a redraw: continueChanged and recentChanged when positions,
// records or the catalogue change; progressChanged on every position update (the trailing texts of
// the shown rows); enrolledChanged only when the enrolled list really differs (the enrolments or
// the catalogue changed); signedInChanged with the session phase; offlineChanged,
// featuredChanged and summaryChanged with their stores.
//
// startUp() runs the start-up chain (catalogue, courses, featured, each not forced, then the
// session restore); a new call, or destroying the model, cancels the running one. refreshNow() is
// the forced refresh (catalogue, then featured) and is not tied to the model.
// Thread: GUI thread. The stores are not owned and must outlive the model.

#include "catalogue/Lernit.h"
#include "catalogue/VarnelCourse.h"
#include "core/CancelToken.h"
#include "learning/ComponentLearningPosition.h"
#include "learning/DownloadedComponentRecord.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

namespace account {
class AuthenticationStore;
}
namespace catalogue {
class CatalogStore;
class CourseStore;
class FeaturedStore;
} // namespace catalogue
namespace ui {
class CoverImageLoader;
}
namespace learning {
class ComponentDownloadStore;
class LearningPositionStore;
class LearningStore;
} // namespace learning

namespace screens {

class HomeModel : public QObject
{
    Q_OBJECT
public:
    struct Stores
    {
        catalogue::CatalogStore &catalog;
        catalogue::CourseStore &courses;
        catalogue::FeaturedStore &featured;
        learning::LearningStore &learning;
        learning::LearningPositionStore &positions;
        learning::ComponentDownloadStore &downloads;
        account::AuthenticationStore &authentication;
        ui::CoverImageLoader &covers;
    };

    // The latest position to continue and the Lernit it belongs to.
    struct ContinueTarget
    {
        learning::ComponentLearningPosition position;
        catalogue::Lernit lernit;
    };

    static constexpr qsizetype recentLimit = 8;

    explicit HomeModel(Stores stores, QObject *parent = nullptr);
    ~HomeModel() override;

    const Stores &stores() const { return m_stores; }

    // The Lernit for an id: the catalogue's, else the copy kept in its learning record.
    std::optional<catalogue::Lernit> lernitForID(qint64 lernitID) const;
    // The progress of a Lernit outside any course: "2/5", "In progress" or none.
    std::optional<QString> progressText(qint64 lernitID) const;
    // The latest position whose Lernit resolves; none gives the "Start learning" card.
    std::optional<ContinueTarget> continueTarget() const;
    // The recently opened Lernits that resolve, newest first, at most 8.
    QList<catalogue::Lernit> recentLernits() const;
    // The enrolled Lernits with the catalogue's copies, as of the last enrolments or catalogue change.
    const QList<catalogue::Lernit> &enrolledList() const { return m_enrolled; }
    bool isSignedIn() const;
    const QList<learning::DownloadedComponentRecord> &offlineRecords() const;
    const QList<catalogue::Lernit> &featuredLernits() const;
    const QList<catalogue::VarnelCourse> &featuredCourses() const;
    bool hasFeatured() const;
    // The Explore card's summary of the Lernits and Courses the stores hold.
    QString catalogueSummary() const;

    void startUp();
    void refreshNow();

Q_SIGNALS:
    void continueChanged();
    void progressChanged();
    void recentChanged();
    void enrolledChanged();
    void signedInChanged();
    void offlineChanged();
    void featuredChanged();
    void summaryChanged();

private:
    void takeEnrolments();
    static QCoro::Task<> runStartUp(Stores stores, core::CancelToken cancel);

    Stores m_stores;
    core::CancelToken m_lifetime;
    QList<catalogue::Lernit> m_enrolled;
};

} // namespace screens
