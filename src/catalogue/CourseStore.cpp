/*
 * Loads the whole public course list and publishes it as observable properties. load() raises a
 * progress flag, awaits the API client on a token tied to the store and the joined callers, hands
 * the outcome to the setters and finishes in endLoad(). The setters compare and signal through
 * core::publish.
 */
#include "CourseStore.h"

#include "CatalogueTexts.h"
#include "ChapterRule.h"
#include "core/Publish.h"

#include <QPointer>

namespace catalogue {

using core::CancelToken;

CourseStore::CourseStore(LernitAPIClient apiClient, QObject *parent)
    : QObject(parent), m_apiClient(std::move(apiClient))
{ }

CourseStore::~CourseStore()
{
    m_lifetime.cancel();
}

QCoro::Task<> CourseStore::load(Force force, CancelToken cancel)
{
    if (m_isRequestInFlight) {
        // This caller waits for the running load too: another caller's leaving must not end it.
        m_interest.join(cancel);
        // A joined call returns before the running load has finished; the result reaches it only
        // through the signals.
        co_return;
    }
    if (force == Force::No && !m_courses.isEmpty())
        co_return;
    m_isRequestInFlight = true;
    if (m_courses.isEmpty())
        setLoading(true);
    else
        setRefreshing(true);

    // The store can be destroyed during the await, so no member may be touched afterwards until
    // this pointer has been checked.
    const QPointer<CourseStore> self(this);
    const CancelToken fetchCancel = m_interest.begin(m_lifetime, cancel);
    const LernitAPIClient client = m_apiClient;
    auto fetched = co_await client.fetchCourses(fetchCancel);
    if (!self)
        co_return;

    if (fetched) {
        const CourseFetchResult &result = *fetched;
        setCourses(coursesWithChapters(result.courses));
        setTotalCount(result.total);
        // Completeness is judged on the courses received, the notice counts those kept: 40
        // received of 50, 3 without chapters, gives the text 37 and 50.
        if (result.loadedPageCount == result.lastPage && result.courses.size() == result.total)
            setNotice(std::nullopt);
        else
            setNotice(
                CatalogNotice {CatalogNotice::Kind::Warning, texts::partialCourses(m_courses.size(), result.total)});
    } else if (!fetched.error().isCancellation()) {
        // A failed fetch leaves the courses and the total as they were.
        setNotice(CatalogNotice {CatalogNotice::Kind::Error, fetched.error().message()});
    }
    endLoad();
}

void CourseStore::endLoad()
{
    setLoading(false);
    setRefreshing(false);
    m_interest.end();
    m_isRequestInFlight = false;
}

void CourseStore::setCourses(QList<VarnelCourse> courses)
{
    core::publish(this, &CourseStore::coursesChanged, m_courses, std::move(courses));
}

void CourseStore::setLoading(bool loading)
{
    core::publish(this, &CourseStore::isLoadingChanged, m_isLoading, loading);
}

void CourseStore::setRefreshing(bool refreshing)
{
    core::publish(this, &CourseStore::isRefreshingChanged, m_isRefreshing, refreshing);
}

void CourseStore::setNotice(std::optional<CatalogNotice> notice)
{
    core::publish(this, &CourseStore::noticeChanged, m_notice, std::move(notice));
}

void CourseStore::setTotalCount(std::optional<qint64> totalCount)
{
    core::publish(this, &CourseStore::totalCountChanged, m_totalCount, totalCount);
}

} // namespace catalogue
