#pragma once

// ShareSheet: the desktop's stand-in for a share sheet: a small dialog that offers what can be
// done with the items here (copy the link, open it with the default application, save a copy of
// a file) and reports when it is finished.
//
// onFinish, when given, is called exactly once with the outcome: the chosen activity (none when
// the learner closed the dialog without choosing), whether it completed, the items it returned
// (for a saved copy, the paths of the copies; otherwise none) and the error text of a failed activity (none on
// success). Without onFinish, finishing has no further effect.
//
// Saving a copy: the learner is asked where, starting in the Documents folder with the file's own
// name or the one set by setSuggestedFileName; each file is copied off the GUI thread and lands whole (a temporary file
// beside the target, renamed over it), so a failed copy leaves nothing new at the target. While copies are saved the
// sheet's buttons are disabled and closing it waits for them; it finishes (and closes) once they end.
//
// Placement: shown over the presenting widget, centred on it, the first time it is shown; later
// updates do not move it.
// Thread: GUI thread. Ownership: a QDialog; deletes itself when closed if WA_DeleteOnClose is set
// by the caller.

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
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
    // The name offered for the first file when saving a copy (the file's own name when empty).
    void setSuggestedFileName(const QString &name);
    // Where the save dialog starts for `fileName`: the Documents folder (home without one).
    static QString proposedSavePath(const QString &fileName);
    const QList<QUrl> &urls() const { return m_urls; }

    // Runs an activity as its button would. Saving a copy finishes later, when the copies end.
    void perform(Activity activity);
    // True while copies are being saved: the outcome is still to come.
    bool isSaving() const { return m_saving; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void finish(const Outcome &outcome);
    void startSavingCopies();
    // Asks for each file's place and copies it there, one file after the other.
    static QCoro::Task<Outcome> saveCopies(QPointer<ShareSheet> self, QList<QUrl> urls);

    QList<QUrl> m_urls;
    FinishHandler m_onFinish;
    SaveLocationChooser m_chooseSaveLocation;
    QString m_suggestedFileName;
    bool m_finished = false;
    bool m_anchored = false;
    bool m_saving = false;
};

} // namespace ui
