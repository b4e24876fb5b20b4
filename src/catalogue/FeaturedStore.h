#pragma once

// FeaturedStore: the observable store of the platform's featured Lernits and Courses.
//
// A refresh shows the saved lists first (when nothing is shown), stops there while they are
// younger than the cache's freshness interval (unless forced), and otherwise fetches both lists
// at the same time. Whichever list arrives is published; a list whose request failed keeps what
// it showed, and the first failure's text goes to lastError. The cache is written only when both
// lists arrived, so a failed or undecodable reply is never saved (nor shown) as fresh lists.
//
// Thread: the GUI thread only; the cache file is read and written on worker threads.
// Signals: each property's NOTIFY signal, emitted only when the value really changed.
// Cancellation: refresh() takes a token; a call made while a refresh runs joins it, and both
// requests end only when every caller has cancelled its token, and then only isLoading changes.
// Destroying the store cancels its requests.

#include "Clock.h"
#include "FeaturedCache.h"
#include "Force.h"
#include "Lernit.h"
#include "LernitAPIClient.h"
#include "RefreshInterest.h"
#include "VarnelCourse.h"
#include "core/CancelToken.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace catalogue {

class FeaturedStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<catalogue::Lernit> lernits READ lernits NOTIFY lernitsChanged)
    Q_PROPERTY(QList<catalogue::VarnelCourse> courses READ courses NOTIFY coursesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QDateTime> lastUpdated READ lastUpdated WRITE setLastUpdated NOTIFY lastUpdatedChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)

public:
    // Reads nothing.
    FeaturedStore(LernitAPIClient apiClient, FeaturedCache cache, Clock clock = {}, QObject *parent = nullptr);
    ~FeaturedStore() override;

    const QList<Lernit> &lernits() const { return m_lernits; }
    const QList<VarnelCourse> &courses() const { return m_courses; }
    bool isLoading() const { return m_isLoading; } // a fetch runs while both lists are empty
    const std::optional<QDateTime> &lastUpdated() const { return m_lastUpdated; }
    const std::optional<QString> &lastError() const { return m_lastError; } // the last fetch's first failure
    bool isEmpty() const { return m_lernits.isEmpty() && m_courses.isEmpty(); }

    // The storage screen clears the cache through cache().clear() and then sets lastUpdated to
    // none here; the lists stay.
    const FeaturedCache &cache() const { return m_cache; }
    void setLastUpdated(std::optional<QDateTime> lastUpdated);

    // Brings the featured picks up to date. Never fails; returns at once while another runs.
    QCoro::Task<> refresh(Force force, core::CancelToken cancel = {});

Q_SIGNALS:
    void lernitsChanged();
    void coursesChanged();
    void isLoadingChanged();
    void lastUpdatedChanged();
    void lastErrorChanged();

private:
    void setLernits(QList<Lernit> lernits);
    void setCourses(QList<VarnelCourse> courses);
    void setLoading(bool loading);
    void setLastError(std::optional<QString> lastError);

    QList<Lernit> m_lernits;
    QList<VarnelCourse> m_courses;
    bool m_isLoading = false;
    std::optional<QDateTime> m_lastUpdated;
    std::optional<QString> m_lastError;

    LernitAPIClient m_apiClient;
    FeaturedCache m_cache;
    Clock m_clock;
    bool m_isRefreshInFlight = false;
    core::CancelToken m_lifetime; // cancelled when the store goes
    RefreshInterest m_interest {this};
};

} // namespace catalogue
