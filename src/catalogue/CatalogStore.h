#pragma once

// CatalogStore: the one observable store of the public Lernit catalogue.
//
// A refresh shows the saved catalogue first (when nothing is shown yet), stops there while a
// complete saved catalogue is younger than the cache's freshness interval (unless forced), and
// otherwise fetches every page, merges the result with what is shown, publishes it with its
// notice and saves it. Failures never discard what is shown. loadDetail completes one Lernit with
// its full record, one request per id however many callers wait for it.
//
// Thread: the GUI thread only; it awaits the API client for requests and the cache coordinator
// for every file read and write (never on this thread, except clearCache's removal).
// Signals: each property's NOTIFY signal, emitted only when the value really changed.
// Cancellation: refresh() takes a token; a call made while a refresh runs joins it, and the fetch
// ends only when every caller has cancelled its token, and then only the progress flags change.
// Destroying the store cancels everything it started.

#include "CatalogNotice.h"
#include "Clock.h"
#include "Force.h"
#include "Lernit.h"
#include "LernitAPIClient.h"
#include "LernitCache.h"
#include "RefreshInterest.h"
#include "core/CancelToken.h"
#include "core/FileError.h"
#include "core/Result.h"
#include "core/SharedResult.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>

#include <optional>

namespace catalogue {

class CatalogStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<catalogue::Lernit> lernits READ lernits NOTIFY lernitsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(std::optional<catalogue::CatalogNotice> notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(std::optional<QDateTime> lastUpdated READ lastUpdated NOTIFY lastUpdatedChanged)
    Q_PROPERTY(std::optional<qint64> totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(bool isShowingCachedData READ isShowingCachedData NOTIFY isShowingCachedDataChanged)

public:
    // Reads nothing: the saved catalogue is first read by the first refresh.
    CatalogStore(LernitAPIClient apiClient, LernitCache cache, Clock clock = {}, QObject *parent = nullptr);
    ~CatalogStore() override;

    const QList<Lernit> &lernits() const { return m_lernits; }
    bool isLoading() const { return m_isLoading; } // a fetch runs while the list is empty
    bool isRefreshing() const { return m_isRefreshing; } // a fetch runs while the list shows Lernits
    const std::optional<CatalogNotice> &notice() const { return m_notice; }
    const std::optional<QDateTime> &lastUpdated() const { return m_lastUpdated; }
    const std::optional<qint64> &totalCount() const { return m_totalCount; }
    bool isShowingCachedData() const { return m_isShowingCachedData; }

    // Brings the catalogue up to date. Never fails; returns at once while another refresh runs.
    QCoro::Task<> refresh(Force force, core::CancelToken cancel = {});

    // The detailed form of `lernit` (one with an instructor name): the shown copy when detailed,
    // else the platform's full record, requested at most once at a time per id; `lernit` (or its
    // shown copy) when the request fails. Never fails.
    QCoro::Task<Lernit> loadDetail(Lernit lernit);

    // Deletes the saved catalogue (on this thread, under the disk store's lock). Keeps the shown
    // list, its total and notice; forgets when it was fetched.
    core::Result<void, core::FileError> clearCache();

Q_SIGNALS:
    void lernitsChanged();
    void isLoadingChanged();
    void isRefreshingChanged();
    void noticeChanged();
    void lastUpdatedChanged();
    void totalCountChanged();
    void isShowingCachedDataChanged();

private:
    QCoro::Task<> applyFetched(CatalogFetchResult result);
    void applyFailure(const LernitAPIFailure &failure);
    void endRefresh();

    void setLernits(QList<Lernit> lernits);
    void setLoading(bool loading);
    void setRefreshing(bool refreshing);
    void setNotice(std::optional<CatalogNotice> notice);
    void setLastUpdated(std::optional<QDateTime> lastUpdated);
    void setTotalCount(std::optional<qint64> totalCount);
    void setShowingCachedData(bool showing);

    QList<Lernit> m_lernits;
    bool m_isLoading = false;
    bool m_isRefreshing = false;
    std::optional<CatalogNotice> m_notice;
    std::optional<QDateTime> m_lastUpdated;
    std::optional<qint64> m_totalCount;
    bool m_isShowingCachedData = false;

    LernitAPIClient m_apiClient;
    LernitCache m_cache;
    Clock m_clock;
    bool m_isRefreshInFlight = false;
    QHash<qint64, core::SharedResult<Lernit>> m_detailTasks;
    quint64 m_lernitsVersion = 0; // counts changes of m_lernits
    core::CancelToken m_lifetime; // cancelled when the store goes
    RefreshInterest m_interest {this};
};

} // namespace catalogue
