#pragma once

// BookmarkedStudyView: opens one exact-place bookmark where it points. A bookmark of a whole
// Lernit shows that Lernit's page; a bookmark of a component, a video moment or a page shows the
// study viewer on that component at that place: from the downloaded file when the component was
// downloaded (its Lernit's other downloads become previous and next), otherwise from the
// platform's component list for the signed-in learner. While the component is being found it
// shows "Opening bookmark…"; when it cannot be found it shows why, with "Sign in" (only when
// signed out) and "Try Again".
//
// Thread: GUI thread. Ownership: the stores belong to the app and outlive the view. Signals:
// dismissRequested when Done is chosen (the view then closes itself). Presenters show it as a
// full-window cover. Cancellation: none; a run of open() that ends after the view has gone
// changes nothing.

#include "catalogue/Lernit.h"
#include "catalogue/LernitComponent.h"
#include "learning/AnchoredBookmark.h"
#include "study/common/StudyEnvironment.h"
#include "study/viewer/AskAIPanelFactory.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace study {

// What the bookmark view shows that lives above it. Each may be empty: no Lernit page shows a
// plain title, no account presenter hides "Sign in".
struct BookmarkedStudyPresenters
{
    AskAIPanelFactory askAIPanel;
    // The Lernit page of a whole-Lernit bookmark ("Back to Lernits", no course, nothing to resume).
    std::function<QWidget *(const catalogue::Lernit &lernit, QWidget *parent)> lernitPage;
    // Presents the account sheet over `presenter` and returns it; the sheet deletes itself once
    // it has closed (null when nothing was presented).
    std::function<QDialog *(QWidget *presenter)> presentAccount;
};

class LernitComponentViewer;

class BookmarkedStudyView : public QWidget
{
    Q_OBJECT

public:
    BookmarkedStudyView(learning::AnchoredBookmark bookmark, StudyEnvironment environment,
        BookmarkedStudyPresenters presenters, QWidget *parent = nullptr);
    ~BookmarkedStudyView() override;

    const learning::AnchoredBookmark &bookmark() const;
    // The bookmark's Lernit: enrolled, else catalogue, else saved, else made from the bookmark.
    catalogue::Lernit lernit() const;
    const std::optional<catalogue::LernitComponent> &component() const;
    const QList<catalogue::LernitComponent> &siblings() const;
    const std::optional<QUrl> &localURL() const;
    const std::optional<QString> &errorMessage() const;

    // Finds the component, its siblings and its file; runs when the view is first shown, on
    // "Try Again" and after the account sheet closes.
    QCoro::Task<> open();
    // The study viewer once the component is found, else null.
    LernitComponentViewer *viewer() const;

Q_SIGNALS:
    void dismissRequested();
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> runOpen(QPointer<BookmarkedStudyView> self);
    void buildStatusPage();
    void showState();
    void presentAccount();
    void dismiss();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace study
