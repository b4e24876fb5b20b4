#pragma once

// BookmarkedStudyView: opens one exact-place bookmark where it points. A bookmark of a whole
// Lernit shows that Lernit's page; a bookmark of a component, a video moment or a page shows the
// study viewer on that component at that place: from the downloaded file when the component was
// downloaded (its Lernit's other downloads become previous and next), otherwise from the
// platform's component list for the signed-in learner. While the component is being found it
// shows "Opening bookmark…"; when it cannot be found it shows why, with "Sign in" (only when
// signed out) and "Try Again".
//
// It opens the Lernit page, the account sheet and the Ask-AI panel through its navigator: without
// a Lernit page it shows a plain title, and "Sign in" shows only when the account sheet can be
// presented.
//
// Thread: GUI thread. Ownership: the stores and the navigator belong to the app and outlive the
// view. Signals: dismissRequested when Done is chosen (the view then closes itself). Presenters
// show it as a full-window cover. Cancellation: none; a run of open() that ends after the view has gone
// changes nothing.

#include "catalogue/Lernit.h"
#include "catalogue/LernitComponent.h"
#include "learning/AnchoredBookmark.h"
#include "study/common/StudyEnvironment.h"
#include "study/viewer/StudyNavigator.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace study {

class LernitComponentViewer;

class BookmarkedStudyView : public QWidget
{
    Q_OBJECT

public:
    BookmarkedStudyView(
        learning::AnchoredBookmark bookmark, Stores stores, StudyNavigator &navigator, QWidget *parent = nullptr);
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
