#pragma once

// AccountView: the account sheet. The learner signs in to the platform here, sees who is signed in
// and how many Lernits they are enrolled in, refreshes the enrolments, signs out (optionally
// removing the AI data kept for the account), resets a broken sign-in on this device, chooses the
// app's appearance, and reaches AI Connections, Storage & Privacy and About.
//
// The sheet holds view state only: it observes the AuthenticationStore and redraws on each of its
// signals; each action calls the store (or the destinations given) or flips its own panels. The
// screens it opens come from the destinations, since they belong to higher subsystems; About is the
// welcome screen in its revisit form, pushed onto the sheet's own stack.
//
// Thread: GUI thread. Ownership: the store, the settings (where the appearance is kept) and the
// destinations' objects are not owned and must outlive the sheet. Signals: doneRequested when
// "Done" is chosen (the presenter closes the sheet). Cancellation: closing the sheet stops nothing
// it started; the restore it asks for when shown runs once per launch anyway.

#include "account/AuthenticationStore.h"
#include "core/Result.h"
#include "ui/NamedColor.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace ui {
class AppSettings;
class ClampedText;
class NavigationStack;
class RoundedSurface;
} // namespace ui

namespace screens {

class AppearanceCard;

struct AccountViewDestinations
{
    std::function<QWidget *()> aiConnections; // AIConnectionsView
    std::function<QWidget *()> storageAndPrivacy; // StorageAndPrivacyView
    // Removes the signed-in account's AI data before a sign-out; an error is a learner's sentence.
    std::function<core::Result<void, QString>()> removeAIData;
};

class AccountView : public QWidget
{
    Q_OBJECT
public:
    AccountView(account::AuthenticationStore *store, ui::AppSettings *settings, AccountViewDestinations destinations = {},
        QWidget *parent = nullptr);
    ~AccountView() override;

    // "1 enrolled Lernit", "0 enrolled Lernits", "12 enrolled Lernits".
    static QString enrolmentText(qsizetype count);
    // "Secure OAuth 2.0 sign-in with PKCE. Your password is entered only on <host> and is never
    // visible to this app."
    static QString securityNote(const QString &signInHost);

    ui::NavigationStack *navigationStack() const { return m_stack; }
    bool isSignOutConfirmationShown() const;
    // Opens the sign-out confirmation in place of "Sign Out" and scrolls its buttons into view.
    void showSignOutConfirmation();

    // The actions of the sheet's buttons, for keyboard shortcuts and tests.
    void signOut();
    void signOutRemovingAIData();

Q_SIGNALS:
    void doneRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeTopBar();
    QWidget *makeSignInCard();
    QWidget *makeAccountCard();
    QWidget *makeProgress(const QString &text, const QString &name, bool cancellable);
    QWidget *makeConfirmation();
    QWidget *makeLinkRow(const QString &symbol, const QString &title, const QString &subtitle, const QString &name,
        std::function<void()> action);
    void openDestination(const std::function<QWidget *()> &make, const QString &title);
    void openWelcome();

    // Shows the card of the session's phase (restoring, signed out, signing in, signed in).
    void showPhase();
    void updateAppearancePicker();
    void applyTint();

    account::AuthenticationStore *m_store;
    ui::AppSettings *m_settings;
    AccountViewDestinations m_destinations;
    ui::NavigationStack *m_stack = nullptr;
    QStackedWidget *m_block = nullptr;
    QWidget *m_restoring = nullptr;
    QWidget *m_signingIn = nullptr;
    QWidget *m_signInCard = nullptr;
    QWidget *m_accountCard = nullptr;
    ui::RoundedSurface *m_problemPanel = nullptr;
    ui::RoundedSurface *m_signedInProblem = nullptr;
    ui::RoundedSurface *m_notSaved = nullptr;
    ui::RoundedSurface *m_aiRemovalProblem = nullptr;
    ui::ClampedText *m_aiRemovalText = nullptr;
    QLabel *selectable(const QFont &font, ui::NamedColor color, const QString &name);
    QLabel *m_problemLabel = nullptr;
    QLabel *m_signedInProblemLabel = nullptr;
    QLabel *m_notSavedLabel = nullptr;
    QLabel *m_avatar = nullptr;
    ui::ClampedText *m_name = nullptr;
    QLabel *m_email = nullptr;
    ui::ClampedText *m_enrolment = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_signOut = nullptr;
    QWidget *m_confirmation = nullptr;
    QScrollArea *m_scroll = nullptr;
    AppearanceCard *m_appearanceCard = nullptr;
    QList<QPushButton *> m_tinted;
    QPushButton *m_destructive = nullptr;
    QList<std::pair<QWidget *, ui::NamedColor>> m_coloured;
};

} // namespace screens
