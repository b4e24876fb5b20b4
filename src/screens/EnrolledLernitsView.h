#pragma once

// EnrolledLernitsView: every Lernit of the signed-in learner's enrolments (the account's own
// records first, then the catalogue Lernits whose id is enrolled, each id once) with a search
// field, a refresh of the enrolments and, when nobody is signed in, a way to sign in.
//
// Signed in: "<n> enrolled Lernits" (all of them, not the matches), the search field ("Search
// enrolled Lernits", identifier "enrolled-search"), "Refreshing enrolments…" while the account
// refreshes, "No enrolled Lernits" or a search-unavailable panel for the query as typed, then one
// row per matching Lernit ("enrolled-lernit-<id>"), which pushes the Lernit page ("Back to
// Enrolled Lernits"). Otherwise the card "Sign in to see your Lernits" whose "Sign in" presents the
// account screen. A failed refresh shows its message and "Try Again" under the content until the
// next refresh that runs while signed in.
//
// Search: the query is trimmed and folded (case, diacritics, width) like the Lernits' search
// texts and matched as a plain substring; matches keep the list's order. Rows are built when the
// list changes and only shown or hidden by the search.
//
// Appearing restores the session (once per launch) and asks the catalogue for a refresh that is
// not forced; destroying the screen cancels both waits. Identifiers: "enrolled-lernits-view",
// "enrolled-refresh", "enrolled-heading", "enrolled-refreshing", "enrolled-empty",
// "enrolled-no-results", "enrolled-sign-in", "enrolled-sign-in-button", "enrolled-error",
// "enrolled-retry-button".
// Thread: GUI thread. The stores and the cover loader are not owned and must outlive the screen.

#include "Navigator.h"
#include "catalogue/Lernit.h"
#include "core/CancelToken.h"
#include "ui/views/RoundedSurface.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <optional>

class QVBoxLayout;

namespace account {
class AuthenticationStore;
}
namespace catalogue {
class CatalogStore;
}
namespace ui {
class ClampedText;
class CoverImageLoader;
class ContentUnavailableView;
class PageBar;
class ScreenScrollArea;
class SearchField;
class SymbolButton;
} // namespace ui

namespace screens {

class CompactLernitRow;

class EnrolledLernitsView : public ui::RoundedSurface
{
    Q_OBJECT
public:
    EnrolledLernitsView(account::AuthenticationStore &authentication, catalogue::CatalogStore &catalog,
        ui::CoverImageLoader &covers, Navigator &navigator, QWidget *parent = nullptr);
    ~EnrolledLernitsView() override;

    const QList<catalogue::Lernit> &listedLernits() const { return m_listed; }
    QList<catalogue::Lernit> filteredLernits() const;
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    // Refreshes the account's enrolments; does nothing unless signed in; a failure is kept in
    // errorMessage.
    QCoro::Task<> refreshEnrolments();
    void openLernit(const catalogue::Lernit &lernit);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takeLernits();
    void applyFilter();
    void updateState();
    static QCoro::Task<> startUp(QPointer<EnrolledLernitsView> self, core::CancelToken cancel);

    account::AuthenticationStore &m_authentication;
    catalogue::CatalogStore &m_catalog;
    ui::CoverImageLoader &m_covers;
    Navigator &m_navigator;
    core::CancelToken m_lifetime;

    QList<catalogue::Lernit> m_listed;
    QList<CompactLernitRow *> m_rows;
    QString m_query;
    std::optional<QString> m_errorMessage;

    ui::PageBar *m_bar = nullptr;
    ui::SymbolButton *m_refresh = nullptr;
    ui::ScreenScrollArea *m_scroll = nullptr;
    ui::ContentUnavailableView *m_signIn = nullptr;
    QWidget *m_signedIn = nullptr;
    ui::ClampedText *m_heading = nullptr;
    ui::SearchField *m_search = nullptr;
    QWidget *m_refreshing = nullptr;
    ui::ContentUnavailableView *m_empty = nullptr;
    ui::ContentUnavailableView *m_noResults = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_errorBox = nullptr;
    ui::ClampedText *m_error = nullptr;
};

} // namespace screens
