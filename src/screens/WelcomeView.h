#pragma once

// WelcomeView: the first screen a learner sees (mode Launch, from the root view) and the same page
// opened again from the account screen (mode Revisit). It says in one line what the app is for,
// signs the learner in through the session store, goes on to the public catalogue without an
// account, and opens the About screen in a dialog. Every way out goes through onFinish; the
// screen never removes itself.
//
// The buttons follow the mode and the store's phase live (WelcomeRules). While a sign-in started
// here runs, the sign-in button shows a spinner and "Opening secure sign-in…" and is disabled; a
// "Cancel sign-in" link then ends an attempt whose browser page the learner closed (the app cannot
// see that). A failed sign-in's message moves from the store into the bottom bar. The sign-in
// task is not tied to the screen: leaving does not stop it, and if it then ends signed in,
// onFinish is called once more (callers ignore a second call).
//
// Identifiers: "welcome-page", "welcome-headline", "welcome-sign-in-problem",
// "welcome-sign-in-button", "welcome-browse-button", "welcome-continue-button",
// "welcome-done-button", "welcome-about-button", "welcome-cancel-sign-in-button".
// Thread: GUI thread. The store is not owned and must outlive the screen.

#include "screens/WelcomeRules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QDialog;
class QPushButton;
class QScrollArea;
class QTimer;
class QVariantAnimation;

namespace ui {
class ClampedText;
}

namespace screens {

class WelcomeView : public QWidget
{
    Q_OBJECT
public:
    using Mode = WelcomeMode;

    WelcomeView(
        account::AuthenticationStore *store, Mode mode, std::function<void()> onFinish, QWidget *parent = nullptr);
    ~WelcomeView() override;

    Mode mode() const { return m_mode; }
    bool isSigningIn() const { return m_isSigningIn; }
    const std::optional<QString> &signInProblem() const { return m_signInProblem; }
    bool isWide() const { return m_wide; }
    bool showsAbout() const;
    // The visible action buttons, in order.
    QList<QPushButton *> actionButtons() const;

    // The button actions.
    void startSignIn();
    void showAbout();

Q_SIGNALS:
    // After a sign-in started here has ended and the screen has taken in its outcome.
    void signInEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> runSignIn(
        QPointer<WelcomeView> self, QPointer<account::AuthenticationStore> store, std::function<void()> onFinish);

    QWidget *makeMainColumn();
    QWidget *makeFamilySection(QWidget *parent);
    QWidget *makeBottomBar();
    QPushButton *makeButton(const QString &name);
    void updateButtons();
    void updateSignInButton();
    void updateProblem();
    void applyLayout();
    void applyTint();
    void finishSignIn();

    account::AuthenticationStore *m_store;
    Mode m_mode;
    std::function<void()> m_onFinish;
    bool m_isSigningIn = false;
    std::optional<QString> m_signInProblem;
    bool m_hasAppeared = false;
    bool m_wide = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QBoxLayout *m_columnLayout = nullptr;
    ui::ClampedText *m_headline = nullptr;
    ui::ClampedText *m_subtitle = nullptr;
    QWidget *m_bar = nullptr;
    QBoxLayout *m_barLayout = nullptr;
    ui::ClampedText *m_problem = nullptr;
    QWidget *m_actions = nullptr;
    QBoxLayout *m_actionsLayout = nullptr;
    QPushButton *m_signIn = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_continue = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_cancelSignIn = nullptr;
    QPushButton *m_about = nullptr;
    QPointer<QDialog> m_aboutDialog;
    QTimer *m_spinner = nullptr;
    qreal m_spinnerTurn = 0;
    QVariantAnimation *m_fade = nullptr;
};

} // namespace screens
