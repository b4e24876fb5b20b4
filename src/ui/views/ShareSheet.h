#pragma once

// ShareSheet: the desktop's stand-in for a share sheet: a small dialog that offers what can be
// done with the items here (copy the link, open it with the default application, save a copy of
// a file) and reports when it is finished.
//
// onFinish, when given, is called exactly once with the outcome: the chosen activity (none when
// the learner closed the dialog without choosing), whether it completed, the items it returned
// (none) and the error text of a failed activity (none on success). Without onFinish, finishing
// has no further effect.
//
// Placement: shown over the presenting widget, centred on it, the first time it is shown; later
// updates do not move it.
// Thread: GUI thread. Ownership: a QDialog; deletes itself when closed if WA_DeleteOnClose is set
// by the caller.

#include <QDialog>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

namespace ui {

class ShareSheet : public QDialog
{
    Q_OBJECT
public:
    enum class Activity {
        CopyLink,
        Open,
        SaveCopy,
    };

    struct Outcome
    {
        std::optional<Activity> activity;
        bool completed = false;
        std::optional<QVariantList> returnedItems;
        std::optional<QString> error;
    };

    using FinishHandler = std::function<void(const Outcome &)>;
    // Picks where a copy of `fileName` is saved; an empty result cancels. The default asks with a
    // file dialog.
    using SaveLocationChooser = std::function<QString(const QString &fileName)>;

    // `items`: QUrl values (web or file addresses) or local file paths as QString.
    ShareSheet(QVariantList items, FinishHandler onFinish = {}, QWidget *presenter = nullptr);

    void setSaveLocationChooser(SaveLocationChooser chooser);
    const QList<QUrl> &urls() const { return m_urls; }

    // Runs an activity as its button would.
    void perform(Activity activity);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void finish(const Outcome &outcome);
    void saveCopies(Outcome &outcome);

    QList<QUrl> m_urls;
    FinishHandler m_onFinish;
    SaveLocationChooser m_chooseSaveLocation;
    bool m_finished = false;
    bool m_anchored = false;
};

} // namespace ui
