#pragma once

// StorageAndPrivacyView: "Storage & Privacy", pushed from the account sheet. Six cards in a
// column at most 680 points wide: "On this device" (the five figures of LocalStorageReport and
// their total), "Free up space", "AI assistant", "Sign-in", "What leaves this device" and "About".
//
// The figures are 0 until the first measurement, which starts when the screen is first shown; the
// folders are walked off the GUI thread and a late walk never overwrites a newer one. Each action
// (StorageActions) asks for confirmation first, except "Clear AI Source Cache"; a success sets the
// status line and measures again; a failure opens the alert "Couldn’t finish" with its sentence
// and keeps the status and the figures ("Remove All AI Connections and Keys" measures again after
// a failure too). "Delete Downloaded Files" is enabled while either the downloads or the saved
// details hold records, or their measured bytes are above 0.
//
// Identifiers: "storage-and-privacy-view", "storage-total", "storage-status", "storage-clear-cache",
// "storage-delete-downloads", "storage-delete-learning", "storage-delete-ai-conversations",
// "storage-clear-ai-cache", "storage-delete-ai-connections", "storage-reset-sign-in",
// "storage-sign-in-status", "about-privacy-policy", "about-support", "about-version"; the rows
// "storage-row-<n>" (0…4); dialogs "storage-confirm-<action>" and the alert "storage-error-alert".
//
// Thread: GUI thread. The stores are not owned and must outlive the screen.

#include "learner/LocalStorageReport.h"
#include "learner/StorageActions.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/RoundedSurface.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace ui {
class ClampedText;
}

namespace learner {

class FigureText;
class StorageReportMeasurer;

class StorageAndPrivacyView : public ui::RoundedSurface
{
    Q_OBJECT
public:
    using Action = StorageActions::Action;

    struct Settings
    {
        StorageLocations locations;
        QString signInHost; // the platform's sign-in service
        QString webHost; // the platform's own domain
        QVariantMap information; // the app's information entries (AppInformation)
        std::function<void(const QUrl &)> openURL; // none: the desktop's default handler
    };

    StorageAndPrivacyView(
        StorageActions::Stores stores, AIDataActions ai, Settings settings, QWidget *parent = nullptr);
    ~StorageAndPrivacyView() override;

    // Tests replace steps to make them fail.
    StorageActions::Steps &steps() { return m_steps; }
    StorageReportMeasurer &measurer() const { return *m_measurer; }
    const LocalStorageReport &report() const;
    const std::optional<QString> &status() const { return m_status; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // The action whose confirmation is open.
    std::optional<Action> confirming() const { return m_confirming; }
    ui::AlertDialog *openDialog() const { return m_dialog; }
    bool isWorking() const { return m_working; }

    // What the buttons do: opens the action's confirmation, or runs "Clear AI Source Cache" at once.
    void request(Action action);
    // Runs an action now, as its confirm button does.
    QCoro::Task<> perform(Action action);

    void openLink(const QUrl &url);

    // "Signed in. Signing out from Account also ends the session on <host>." or "Not signed in on
    // this device."
    static QString signInStatusText(bool signedIn, const QString &signInHost);
    struct PrivacyRow
    {
        QString icon;
        QString title;
        QString detail;
    };
    static QList<PrivacyRow> privacyRows(const QString &signInHost, const QString &webHost);
    struct ConfirmationText
    {
        QString title;
        QString confirm;
        QString message;
    };
    static ConfirmationText confirmationText(Action action);
    static QString actionIdentifier(Action action);

Q_SIGNALS:
    // After an action has ended and its outcome is shown.
    void actionFinished(StorageAndPrivacyView::Action action, bool succeeded);

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class ButtonLook { Secondary, Destructive };

    // A card with its identifier and heading; its column is cardLayout(card).
    QWidget *sectionCard(const QString &identifier, const QString &title, QWidget *parent);
    QVBoxLayout *cardLayout(QWidget *card) const;
    ui::ClampedText *heading(const QString &text, QWidget *parent) const;
    ui::ClampedText *explanation(const QString &text, QWidget *parent) const;
    // A button at the foot of the card's column that requests the action.
    QPushButton *addActionButton(
        Action action, const QString &text, const QString &identifier, ButtonLook look, QWidget *card);
    // The row layout of a card's line: no margins of its own.
    static QHBoxLayout *rowLayout(QWidget *row, int spacing);
    QWidget *makeReportSection(QWidget *parent);
    QWidget *makeFreeUpSpaceSection(QWidget *parent);
    QWidget *makeAIAssistantSection(QWidget *parent);
    QWidget *makeSignInSection(QWidget *parent);
    QWidget *makePrivacySection(QWidget *parent);
    QWidget *makeAboutSection(QWidget *parent);
    QWidget *privacyRow(const PrivacyRow &row, QWidget *parent) const;
    QWidget *aboutLinkRow(
        const QString &title, const QString &icon, const QUrl &url, const QString &identifier, QWidget *parent);
    QWidget *versionRow(QWidget *parent) const;

    void showReport();
    void updateDownloadsEnabled();
    void updateSignInStatus();
    void setStatus(std::optional<QString> status);
    void showError(const QString &message);

    StorageActions::Stores m_stores;
    AIDataActions m_ai;
    Settings m_settings;
    StorageActions::Steps m_steps;
    StorageReportMeasurer *m_measurer;
    std::optional<QString> m_status;
    std::optional<QString> m_errorMessage;
    std::optional<Action> m_confirming;
    QPointer<ui::AlertDialog> m_dialog;
    bool m_working = false;
    bool m_measuredOnce = false;

    QList<FigureText *> m_figures;
    FigureText *m_total = nullptr;
    QWidget *m_statusRow = nullptr;
    ui::ClampedText *m_statusText = nullptr;
    QPushButton *m_deleteDownloads = nullptr;
    ui::ClampedText *m_signInStatus = nullptr;
};

} // namespace learner
