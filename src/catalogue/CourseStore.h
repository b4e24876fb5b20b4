#pragma once

// CourseStore: the observable store of the platform's public course list. It keeps nothing on
// disk: the whole list is loaded once per run and again only when a caller forces it; courses
// without chapters are left out (see ChapterRule.h).
//
// Thread: the GUI thread only; the fetch itself runs in the API client.
// Signals: each property's NOTIFY signal, emitted only when the value really changed.
// Cancellation: load() takes a token; a call made while a load runs joins it, and the fetch ends
// only when every caller has cancelled its token, and then only the progress flags change.
// Destroying the store cancels its fetch.

#include "CatalogNotice.h"
#include "Force.h"
#include "LernitAPIClient.h"
#include "RefreshInterest.h"
#include "VarnelCourse.h"
#include "core/CancelToken.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

namespace catalogue {

class CourseStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<catalogue::VarnelCourse> courses READ courses NOTIFY coursesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(std::optional<catalogue::CatalogNotice> notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(std::optional<qint64> totalCount READ totalCount NOTIFY totalCountChanged)

public:
    // Loads nothing.
    explicit CourseStore(LernitAPIClient apiClient, QObject *parent = nullptr);
    ~CourseStore() override;

    const QList<VarnelCourse> &courses() const { return m_courses; } // in the platform's order
    bool isLoading() const { return m_isLoading; } // a fetch runs while the list is empty
    bool isRefreshing() const { return m_isRefreshing; } // a fetch runs while courses are shown
    const std::optional<CatalogNotice> &notice() const { return m_notice; }
    const std::optional<qint64> &totalCount() const { return m_totalCount; }

    // Loads every course page. Never fails; returns at once while a load runs, and without force
    // when courses are already shown.
    QCoro::Task<> load(Force force, core::CancelToken cancel = {});

Q_SIGNALS:
    void coursesChanged();
    void isLoadingChanged();
    void isRefreshingChanged();
    void noticeChanged();
    void totalCountChanged();

private:
    void endLoad();
    void setCourses(QList<VarnelCourse> courses);
    void setLoading(bool loading);
    void setRefreshing(bool refreshing);
    void setNotice(std::optional<CatalogNotice> notice);
    void setTotalCount(std::optional<qint64> totalCount);

    QList<VarnelCourse> m_courses;
    bool m_isLoading = false;
    bool m_isRefreshing = false;
    std::optional<CatalogNotice> m_notice;
    std::optional<qint64> m_totalCount;

    LernitAPIClient m_apiClient;
    bool m_isRequestInFlight = false;
    core::CancelToken m_lifetime; // cancelled when the store goes
    RefreshInterest m_interest {this};
};

} // namespace catalogue
