/*
 * Gathers what the Home page shows from several stores and turns their signals into one signal per
 * section. Most getters compute their answer from the stores on each call; the enrolled list is
 * the exception, kept in m_enrolled so that a change can be told from a repeat. startUp loads the
 * data step by step under a token that ends with the model, while refreshNow forces a reload that
 * does not depend on it.
 */
#include "HomeModel.h"

#include "HomeTexts.h"
#include "account/AuthenticationStore.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CourseStore.h"
#include "catalogue/FeaturedStore.h"
#include "core/DetachedTasks.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"

namespace screens {

HomeModel::HomeModel(Stores stores, QObject *parent) : QObject(parent), m_stores(stores)
{
    using account::AuthenticationStore;
    // Both the continue target and the progress texts are read from the positions, so one change
    // concerns two sections.
    connect(&m_stores.positions, &learning::LearningPositionStore::positionsChanged, this, [this] {
        Q_EMIT continueChanged();
        Q_EMIT progressChanged();
    });
    connect(&m_stores.learning, &learning::LearningStore::recordsChanged, this, [this] {
        Q_EMIT continueChanged();
        Q_EMIT recentChanged();
    });
    // Catalogue Lernits are used by lernitForID, the enrolled list and the summary, so all the
    // sections built on them are announced. The enrolments are taken first, so slots of the later
    // signals already find the new list.
    connect(&m_stores.catalog, &catalogue::CatalogStore::lernitsChanged, this, [this] {
        takeEnrolments();
        Q_EMIT continueChanged();
        Q_EMIT recentChanged();
        Q_EMIT summaryChanged();
    });
    connect(&m_stores.courses, &catalogue::CourseStore::coursesChanged, this, &HomeModel::summaryChanged);
    connect(&m_stores.featured, &catalogue::FeaturedStore::lernitsChanged, this, &HomeModel::featuredChanged);
    connect(&m_stores.featured, &catalogue::FeaturedStore::coursesChanged, this, &HomeModel::featuredChanged);
    connect(&m_stores.downloads, &learning::ComponentDownloadStore::recordsChanged, this, &HomeModel::offlineChanged);
    connect(&m_stores.authentication, &AuthenticationStore::phaseChanged, this, &HomeModel::signedInChanged);
    connect(&m_stores.authentication, &AuthenticationStore::enrolmentsChanged, this, &HomeModel::takeEnrolments);

    // Filled directly and without a signal, as nothing can be connected to the model yet. Later
    // changes are compared with this list.
    m_enrolled = m_stores.authentication.enrolledLernitsWithCatalogue(m_stores.catalog.lernits());
}

HomeModel::~HomeModel()
{
    m_lifetime.cancel();
}

// The catalogue's entry wins over the saved copy, which serves for a Lernit that the catalogue
// does not list. The result is empty if neither has the id.
std::optional<catalogue::Lernit> HomeModel::lernitForID(qint64 lernitID) const
{
    for (const catalogue::Lernit &lernit : m_stores.catalog.lernits()) {
        if (lernit.id() == lernitID)
            return lernit;
    }
    return m_stores.learning.savedLernit(lernitID);
}

std::optional<QString> HomeModel::progressText(qint64 lernitID) const
{
    return homeProgressText(m_stores.positions.positionsForLernit(lernitID, std::nullopt));
}

// Looks at the single most recent position. If its Lernit cannot be found there is no target;
// older positions are not tried.
std::optional<HomeModel::ContinueTarget> HomeModel::continueTarget() const
{
    const QList<learning::ComponentLearningPosition> recent = m_stores.positions.recent(1);
    if (recent.isEmpty())
        return std::nullopt;
    std::optional<catalogue::Lernit> lernit = lernitForID(recent.first().lernitID);
    if (!lernit)
        return std::nullopt;
    return ContinueTarget {recent.first(), *lernit};
}

// Keeps the order of the learning records and skips those whose Lernit cannot be found. The limit
// applies before skipping, so with 4 records and 1 unknown id the list has 3 entries.
QList<catalogue::Lernit> HomeModel::recentLernits() const
{
    QList<catalogue::Lernit> lernits;
    for (const learning::LernitLearningRecord &record : m_stores.learning.recentlyOpened(recentLimit)) {
        if (std::optional<catalogue::Lernit> lernit = lernitForID(record.lernitID))
            lernits.append(*lernit);
    }
    return lernits;
}

bool HomeModel::isSignedIn() const
{
    return m_stores.authentication.phase() == account::AuthenticationStore::Phase::signedIn;
}

const QList<learning::DownloadedComponentRecord> &HomeModel::offlineRecords() const
{
    return m_stores.downloads.records();
}

const QList<catalogue::Lernit> &HomeModel::featuredLernits() const
{
    return m_stores.featured.lernits();
}

const QList<catalogue::VarnelCourse> &HomeModel::featuredCourses() const
{
    return m_stores.featured.courses();
}

bool HomeModel::hasFeatured() const
{
    return !m_stores.featured.isEmpty();
}

QString HomeModel::catalogueSummary() const
{
    return homeCatalogueSummary(m_stores.catalog.lernits().size(), m_stores.courses.courses().size());
}

void HomeModel::takeEnrolments()
{
    QList<catalogue::Lernit> enrolled
        = m_stores.authentication.enrolledLernitsWithCatalogue(m_stores.catalog.lernits());
    // The list shows only while signed in, and signing in redraws it through signedInChanged; an
    // unchanged list needs no redraw.
    if (enrolled == m_enrolled)
        return;
    // The member is replaced before the signal, so a slot that reads the list gets the new one.
    m_enrolled = std::move(enrolled);
    Q_EMIT enrolledChanged();
}

namespace {

// The two refreshes run one after the other, and both receive the same token. Nothing of the model
// is passed in, so its destruction does not matter here.
QCoro::Task<> refreshAll(catalogue::CatalogStore *catalog, catalogue::FeaturedStore *featured, core::CancelToken cancel)
{
    co_await catalog->refresh(catalogue::Force::Yes, cancel);
    co_await featured->refresh(catalogue::Force::Yes, cancel);
}

} // namespace

void HomeModel::startUp()
{
    // A repeated call ends the earlier run before starting another, so at most one start-up holds
    // a live token.
    m_lifetime.cancel();
    m_lifetime = core::DetachedTasks::instance().quitToken().child();
    core::startDetached(runStartUp(m_stores, m_lifetime));
}

void HomeModel::refreshNow()
{
    // Not tied to the page: the refresh goes on when the page goes.
    core::startDetached(refreshAll(&m_stores.catalog, &m_stores.featured, core::DetachedTasks::instance().quitToken()));
}

// Static, with its own copies of the stores bundle and the token, so it never touches the model,
// which may be gone after any wait. The token is tested between steps, so a cancelled run does not
// begin the next one. The session is restored last, after the public content has been asked for.
QCoro::Task<> HomeModel::runStartUp(Stores stores, core::CancelToken cancel)
{
    co_await stores.catalog.refresh(catalogue::Force::No, cancel);
    if (cancel.isCancelled())
        co_return;
    co_await stores.courses.load(catalogue::Force::No, cancel);
    if (cancel.isCancelled())
        co_return;
    co_await stores.featured.refresh(catalogue::Force::No, cancel);
    if (cancel.isCancelled())
        co_return;
    co_await stores.authentication.restoreSession();
}

} // namespace screens
