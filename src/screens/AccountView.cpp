/*
 * Shows the account sheet and keeps it equal to the state of the AuthenticationStore. The
 * constructor builds the four account pages once; after that, clicks call the store, the store
 * changes and signals, and showPhase() reads the state again and picks the page, so no click
 * handler picks it. Colours follow a second path: builders register widgets in m_tinted,
 * m_coloured and m_destructive, and applyTint() paints them when the palette or the appearance
 * changes. Links push further pages on m_stack. Asynchronous store calls run as detached tasks,
 * whose outcome comes back through the store's signals.
 */
#include "AccountView.h"

#include "AccountSheetWidgets.h"
#include "AppearanceCard.h"
#include "account/SignInSettings.h"
#include "core/DetachedTasks.h"
#include "screens/WelcomeView.h"
#include "ui/AppSettings.h"
#include "ui/AppearanceSetting.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/DestructiveTextButton.h"
#include "ui/views/NavigationStack.h"
#include "ui/views/PushButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolView.h"
#include "ui/views/VarnelButtonStyle.h"
#include "ui/views/VarnelLogo.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace screens {

using ui::ClampedText;
using ui::FontDesign;
using ui::NamedColor;
using ui::RoundedSurface;
using ui::SymbolView;
using ui::TextStyle;
using ui::VarnelTheme;
using namespace account_view_detail;

// `store` and `settings` must not be null: both are used before the constructor ends, without a
// check. The destinations are factories kept for later, so their pages are made on a click, not
// here.
AccountView::AccountView(account::AuthenticationStore *store, ui::AppSettings *settings,
    AccountViewDestinations destinations, QWidget *parent)
    : QWidget(parent), m_store(store), m_settings(settings), m_destinations(std::move(destinations))
{
    setObjectName(QStringLiteral("account-view"));
    setWindowTitle(tr("Varnel Account"));

    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setAccessibleName(windowTitle());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *canvas = new RoundedSurface(NamedColor::VCanvas, 0);
    auto *centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(canvas);
    // Wider sheets leave the rest to the two side stretches: at 800 wide, 180 remains and 90 goes
    // to either side.
    column->setMaximumWidth(620);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(18);

    auto *logo = new ui::VarnelLogo(ui::VarnelLogo::Form::Full, column);
    stack->addSpacing(8);
    stack->addWidget(logo, 0, Qt::AlignHCenter);

    QBoxLayout *aiProblem = nullptr;
    // Placed above the block rather than in the account card: the sign-out that follows a failed
    // removal replaces that card, and the message has to stay readable after it.
    m_aiRemovalProblem = warningPanel(6, QStringLiteral("ai-data-removal-problem"), column, &aiProblem);
    aiProblem->addWidget(symbolTitle(QStringLiteral("exclamationmark.triangle.fill"), tr("AI data not removed"),
        rounded(15, QFont::DemiBold), NamedColor::VWarningText, m_aiRemovalProblem));
    m_aiRemovalText = ui::makeText({}, theme(TextStyle::Footnote), NamedColor::VInk, m_aiRemovalProblem);
    m_aiRemovalText->setObjectName(QStringLiteral("ai-data-removal-message"));
    aiProblem->addWidget(m_aiRemovalText);
    m_aiRemovalProblem->hide();
    stack->addWidget(m_aiRemovalProblem);

    m_block = new QStackedWidget(column);
    m_block->setObjectName(QStringLiteral("account-block"));
    m_restoring = makeProgress(tr("Restoring your Varnel session…"), QStringLiteral("account-restoring"), false);
    m_signingIn = makeProgress(tr("Completing secure sign-in…"), QStringLiteral("account-signing-in"), true);
    m_signInCard = makeSignInCard();
    m_accountCard = makeAccountCard();
    // The pages were made without a parent; the stacked widget becomes their owner here.
    for (QWidget *page : {m_restoring, m_signingIn, m_signInCard, m_accountCard})
        m_block->addWidget(page);
    stack->addWidget(m_block);
    m_appearanceCard = new AppearanceCard(*m_settings, column);
    connect(m_appearanceCard, &AppearanceCard::appearanceChosen, this, &AccountView::updateAppearancePicker);
    stack->addWidget(m_appearanceCard);
    stack->addWidget(makeLinkRow(QStringLiteral("sparkles"), tr("AI Connections"),
        tr("Use your own AI account beside your courses"), QStringLiteral("account-ai-connections-link"),
        [this] { openDestination(m_destinations.aiConnections, tr("AI Connections")); }));
    stack->addWidget(makeLinkRow(QStringLiteral("internaldrive.fill"), tr("Storage & Privacy"),
        tr("What is kept on this device, and how to delete it"), QStringLiteral("account-storage-privacy-link"),
        [this] { openDestination(m_destinations.storageAndPrivacy, tr("Storage & Privacy")); }));
    stack->addWidget(makeLinkRow(QStringLiteral("info.circle.fill"), tr("About Varnel"),
        tr("What Lernits are, and what this app can do"), QStringLiteral("account-about-link"),
        [this] { openWelcome(); }));
    stack->addStretch(1);

    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    scroll->setWidget(canvas);

    auto *root = new QWidget;
    auto *rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    rootLayout->addWidget(makeTopBar());
    rootLayout->addWidget(scroll, 1);

    m_stack = new ui::NavigationStack(root, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // These six signals lead to the same full update. showPhase() takes its values from the store
    // and not from the signal, so the order in which several signals arrive does not affect the
    // final result.
    connect(m_store, &account::AuthenticationStore::phaseChanged, this, &AccountView::showPhase);
    connect(m_store, &account::AuthenticationStore::userChanged, this, &AccountView::showPhase);
    connect(m_store, &account::AuthenticationStore::errorMessageChanged, this, &AccountView::showPhase);
    connect(m_store, &account::AuthenticationStore::isRefreshingAccountChanged, this, &AccountView::showPhase);
    connect(m_store, &account::AuthenticationStore::sessionStorageChanged, this, &AccountView::showPhase);
    connect(m_store, &account::AuthenticationStore::enrolmentsChanged, this, &AccountView::showPhase);
    // Has to come last: applyTint() uses m_avatar and m_appearanceCard without a check, and
    // showPhase() fills widgets that the builders above create.
    applyTint();
    updateAppearancePicker();
    showPhase();
}

AccountView::~AccountView() = default;

// Zero takes the plural form: 0 gives "0 enrolled Lernits", 1 the singular text, 12 "12 enrolled
// Lernits".
QString AccountView::enrolmentText(qsizetype count)
{
    if (count == 1)
        return tr("1 enrolled Lernit");
    return tr("%1 enrolled Lernits").arg(count);
}

QString AccountView::securityNote(const QString &signInHost)
{
    return tr("Secure OAuth 2.0 sign-in with PKCE. Your password is entered only on %1 and is never visible to this "
              "app.")
        .arg(signInHost);
}

// Returns a label without a parent, which the caller must add to a layout. The label is also
// listed in m_coloured with its colour, because a plain QLabel knows no NamedColor; applyTint()
// resolves it. It must therefore live as long as the view.
QLabel *AccountView::selectable(const QFont &font, NamedColor color, const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    // Emails and store messages are shown letter for letter; Qt would otherwise guess whether a
    // text is rich text and read tags in it as formatting.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_coloured.append({label, color});
    return label;
}

QWidget *AccountView::makeTopBar()
{
    auto *bar = new RoundedSurface(NamedColor::VSurface, 0);
    bar->setObjectName(QStringLiteral("account-top-bar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 8, 12, 8);
    auto *title = ui::makeText(tr("Varnel Account"), VarnelTheme::font(TextStyle::Headline), NamedColor::VInk, bar);
    title->setRole(ClampedText::Role::Heading);
    title->setAlignment(Qt::AlignHCenter);
    auto *done
        = textButton(tr("Done"), VarnelTheme::font(TextStyle::Headline), QStringLiteral("account-done-button"), bar);
    // Escape acts as a click on Done. The view only emits doneRequested; closing is up to whoever
    // shows it.
    done->setShortcut(QKeySequence(Qt::Key_Escape));
    // Listed for applyTint(), which walks the list without checks, so a button added to it must
    // live as long as the view.
    m_tinted.append(done);
    connect(done, &QPushButton::clicked, this, &AccountView::doneRequested);
    // Balances the button on the right so that the title sits near the middle of the bar and not
    // of what the button leaves: a 60-wide Done puts 60 of space on the left.
    layout->addSpacing(done->sizeHint().width());
    layout->addWidget(title, 1, Qt::AlignVCenter);
    layout->addWidget(done, 0, Qt::AlignVCenter);
    return bar;
}

QWidget *AccountView::makeProgress(const QString &label, const QString &name, bool cancellable)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    page->setMinimumHeight(220);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto *spinner = new ui::ActivityIndicator(NamedColor::VAccentText, 28, page);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *caption = ui::makeText(label, theme(TextStyle::Callout), NamedColor::VInkSecondary, page);
    caption->setAlignment(Qt::AlignHCenter);
    layout->addWidget(caption);
    page->setAccessibleName(label);
    if (cancellable) {
        // The app cannot see a browser tab close, so the learner can end the wait here.
        auto *cancel
            = textButton(tr("Cancel"), rounded(15, QFont::DemiBold), QStringLiteral("account-cancel-sign-in"), page);
        m_tinted.append(cancel);
        // Asks the store to stop; the page changes when the store reports a new phase and
        // showPhase() runs.
        connect(cancel, &QPushButton::clicked, this, [this] { m_store->cancelSignIn(); });
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return page;
}

QWidget *AccountView::makeSignInCard()
{
    QBoxLayout *content = nullptr;
    auto *surface = card(20, nullptr, &content);
    surface->setObjectName(QStringLiteral("sign-in-card"));
    content->setSpacing(16);
    auto *symbol
        = new SymbolView(QStringLiteral("person.crop.circle.badge.checkmark"), 46, NamedColor::VAccent, surface);
    content->addWidget(symbol, 0, Qt::AlignHCenter);
    auto *heading = ui::makeText(tr("Sign in to your learning"), rounded(20, QFont::Bold), NamedColor::VInk, surface);
    heading->setRole(ClampedText::Role::Heading);
    heading->setAlignment(Qt::AlignHCenter);
    content->addWidget(heading);
    auto *body
        = ui::makeText(tr("Use your Varnel account to see enrolled Lernits, open protected components, and download "
                          "permitted files for offline study."),
            theme(TextStyle::Callout), NamedColor::VInkSecondary, surface);
    body->setAlignment(Qt::AlignHCenter);
    body->setLineSpacing(2);
    content->addWidget(body);

    QBoxLayout *panel = nullptr;
    m_problemPanel = warningPanel(10, QStringLiteral("sign-in-problem"), surface, &panel);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(symbolTitle(QStringLiteral("exclamationmark.triangle.fill"), tr("Sign-in didn’t finish"),
                            rounded(15, QFont::DemiBold), NamedColor::VWarningText, m_problemPanel),
        1);
    auto *dismiss = new ui::PushButton(m_problemPanel);
    dismiss->setObjectName(QStringLiteral("sign-in-error-dismiss"));
    dismiss->setAccessibleName(tr("Dismiss sign-in error"));
    dismiss->setToolTip(tr("Dismiss sign-in error"));
    dismiss->setFlat(true);
    dismiss->setCursor(Qt::PointingHandCursor);
    auto *cross = new SymbolView(QStringLiteral("xmark.circle.fill"), 17, NamedColor::VInkSecondary, dismiss);
    cross->setAttribute(Qt::WA_TransparentForMouseEvents);
    // There is no layout inside the button, so the cross is placed by hand: (28 - 17) / 2 is 5.5,
    // and the offset 5 leaves it about centred.
    dismiss->setFixedSize(28, 28);
    cross->move(5, 5);
    // Clears the message in the store instead of hiding the panel, so both problem panels follow.
    // It has to be nullopt: an empty string still counts as a message in showPhase() and would
    // leave a panel open with no message in it.
    connect(dismiss, &QPushButton::clicked, this, [this] { m_store->setErrorMessage(std::nullopt); });
    titleRow->addWidget(dismiss, 0, Qt::AlignTop);
    panel->addLayout(titleRow);
    m_problemLabel = selectable(theme(TextStyle::Footnote), NamedColor::VInk, QStringLiteral("sign-in-error-message"));
    panel->addWidget(m_problemLabel);
    panel->addWidget(
        ui::makeText(tr("If a sign-in through another provider failed, use a different account below. That opens "
                        "a clean browser session, so a stored provider sign-in cannot send you back to the same "
                        "one."),
            theme(TextStyle::Caption), NamedColor::VInkSecondary, m_problemPanel));
    auto *reset = textButton(tr("Reset sign-in data on this device"), rounded(13, QFont::DemiBold),
        QStringLiteral("varnel-reset-sign-in-button"), m_problemPanel);
    m_tinted.append(reset);
    connect(reset, &QPushButton::clicked, this, [this] { m_store->resetLocalSignIn(); });
    panel->addWidget(reset, 0, Qt::AlignLeft);
    content->addWidget(m_problemPanel);

    auto *signIn = styledButton(tr("Sign in with Varnel"), QStringLiteral("lock.shield.fill"),
        ui::VarnelPrimaryButtonStyle::shared(), QStringLiteral("varnel-sign-in-button"), surface);
    // The guarded pointer makes a click after the store's deletion do nothing. The task is not
    // awaited here, so the sheet learns the outcome, good or bad, from the store's signals.
    connect(signIn, &QPushButton::clicked, this, [store = QPointer(m_store)] {
        if (store)
            core::startDetached(store->signIn(account::AccountChoice::Current));
    });
    content->addWidget(signIn);
    auto *different = styledButton(tr("Use a different account"), QStringLiteral("person.2.badge.gearshape"),
        ui::VarnelSecondaryButtonStyle::shared(), QStringLiteral("varnel-different-account-button"), surface);
    connect(different, &QPushButton::clicked, this, [store = QPointer(m_store)] {
        if (store)
            core::startDetached(store->signIn(account::AccountChoice::Different));
    });
    content->addWidget(different);
    auto *note = symbolTitle(QStringLiteral("checkmark.shield"), securityNote(account::signInHost()),
        theme(TextStyle::Caption), NamedColor::VInkTertiary, surface);
    note->setObjectName(QStringLiteral("sign-in-security-note"));
    content->addWidget(note);
    return surface;
}

QWidget *AccountView::makeAccountCard()
{
    QBoxLayout *content = nullptr;
    auto *surface = card(20, nullptr, &content);
    surface->setObjectName(QStringLiteral("account-card"));
    content->setSpacing(16);

    m_avatar = new QLabel(surface);
    m_avatar->setObjectName(QStringLiteral("account-avatar"));
    m_avatar->setTextFormat(Qt::PlainText);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setFont(rounded(28, QFont::Bold));
    // applyTint() rounds the avatar with a radius of 36, half of this side; change both together
    // or the circle is lost.
    m_avatar->setFixedSize(72, 72);
    content->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_name = ui::makeText({}, rounded(20, QFont::Bold), NamedColor::VInk, surface);
    m_name->setObjectName(QStringLiteral("account-name"));
    m_name->setAlignment(Qt::AlignHCenter);
    content->addWidget(m_name);
    m_email = selectable(theme(TextStyle::Subheadline), NamedColor::VInkSecondary, QStringLiteral("account-email"));
    m_email->setAlignment(Qt::AlignHCenter);
    content->addWidget(m_email);

    QBoxLayout *notSaved = nullptr;
    // Separate from the problem panel below, because the learner is signed in and can go on:
    // showPhase() shows it for a session held in memory only, whether or not an error message is
    // set.
    m_notSaved = warningPanel(6, QStringLiteral("session-not-saved"), surface, &notSaved);
    notSaved->addWidget(symbolTitle(QStringLiteral("exclamationmark.triangle.fill"), tr("Signed in, but not saved"),
        rounded(15, QFont::DemiBold), NamedColor::VWarningText, m_notSaved));
    notSaved->addWidget(
        ui::makeText(tr("You can study now. This device could not store the sign-in, so you will have to sign "
                        "in again after the app quits."),
            theme(TextStyle::Footnote), NamedColor::VInk, m_notSaved));
    m_notSavedLabel
        = selectable(theme(TextStyle::Caption), NamedColor::VInkSecondary, QStringLiteral("session-storage-warning"));
    notSaved->addWidget(m_notSavedLabel);
    content->addWidget(m_notSaved);

    QBoxLayout *problem = nullptr;
    // Shows the same store message as the panel on the sign-in card. That card is out of sight
    // while signed in, so an error raised then needs a place here.
    m_signedInProblem = warningPanel(8, QStringLiteral("sign-in-problem-alert"), surface, &problem);
    problem->addWidget(symbolTitle(QStringLiteral("exclamationmark.triangle.fill"), tr("Sign-in problem"),
        rounded(15, QFont::DemiBold), NamedColor::VWarningText, m_signedInProblem));
    m_signedInProblemLabel
        = selectable(theme(TextStyle::Footnote), NamedColor::VInk, QStringLiteral("sign-in-problem-message"));
    problem->addWidget(m_signedInProblemLabel);
    auto *ok
        = textButton(tr("OK"), rounded(15, QFont::DemiBold), QStringLiteral("sign-in-problem-ok"), m_signedInProblem);
    m_tinted.append(ok);
    connect(ok, &QPushButton::clicked, this, [this] { m_store->setErrorMessage(std::nullopt); });
    problem->addWidget(ok, 0, Qt::AlignRight);
    content->addWidget(m_signedInProblem);

    auto *enrolmentRow = new QWidget(surface);
    auto *enrolmentLayout = new QHBoxLayout(enrolmentRow);
    enrolmentLayout->setContentsMargins(0, 10, 0, 10);
    enrolmentLayout->setSpacing(6);
    enrolmentLayout->addStretch(1);
    enrolmentLayout->addWidget(
        new SymbolView(QStringLiteral("checkmark.seal.fill"), 17, NamedColor::VAccentText, enrolmentRow));
    m_enrolment = ui::makeText({}, rounded(17, QFont::DemiBold), NamedColor::VAccentText, enrolmentRow);
    m_enrolment->setObjectName(QStringLiteral("account-enrolment-count"));
    enrolmentLayout->addWidget(m_enrolment);
    enrolmentLayout->addStretch(1);
    content->addWidget(enrolmentRow);

    m_refresh = styledButton(tr("Refresh enrolments"), QStringLiteral("arrow.clockwise"),
        ui::VarnelSecondaryButtonStyle::shared(), QStringLiteral("account-refresh-button"), surface);
    connect(m_refresh, &QPushButton::clicked, this, [store = QPointer(m_store)] {
        if (!store)
            return;
        // A failure shows through the store's fields, not here.
        core::startDetached(store->refreshAccount());
    });
    content->addWidget(m_refresh);
    m_signOut
        = textButton(tr("Sign Out"), rounded(17, QFont::DemiBold), QStringLiteral("account-sign-out-button"), surface);
    // Kept apart from m_tinted so that applyTint() paints it in VCoral instead of the accent
    // colour.
    m_destructive = m_signOut;
    // The first click only opens the confirmation; the session ends from one of the two sign-out
    // buttons inside it.
    connect(m_signOut, &QPushButton::clicked, this, &AccountView::showSignOutConfirmation);
    content->addWidget(m_signOut, 0, Qt::AlignHCenter);
    // The confirmation and m_signOut take turns: one is hidden whenever the other is shown. Code
    // that changes one must change the other.
    m_confirmation = makeConfirmation();
    m_confirmation->hide();
    content->addWidget(m_confirmation);
    return surface;
}

QWidget *AccountView::makeConfirmation()
{
    QBoxLayout *content = nullptr;
    auto *panel = warningPanel(10, QStringLiteral("sign-out-confirmation"), nullptr, &content);
    auto *title = ui::makeText(tr("Sign out of Varnel?"), rounded(17, QFont::Bold), NamedColor::VInk, panel);
    title->setRole(ClampedText::Role::Heading);
    content->addWidget(title);
    content->addWidget(
        ui::makeText(tr("Downloaded Lernit files and private notes stay on this device. AI connections and "
                        "conversations are kept for this account unless you remove them."),
            theme(TextStyle::Footnote), NamedColor::VInkSecondary, panel));
    // Both choices end the session, so both read as destructive rather than as the sheet's main action.
    auto *signOut = new ui::DestructiveTextButton(tr("Sign Out"), panel);
    signOut->setObjectName(QStringLiteral("sign-out-confirm-button"));
    connect(signOut, &QPushButton::clicked, this, &AccountView::signOut);
    content->addWidget(signOut);
    auto *removing = new ui::DestructiveTextButton(tr("Sign Out and Remove AI Data"), panel);
    removing->setObjectName(QStringLiteral("sign-out-remove-ai-data-button"));
    connect(removing, &QPushButton::clicked, this, &AccountView::signOutRemovingAIData);
    content->addWidget(removing);
    auto *cancel
        = textButton(tr("Cancel"), rounded(15, QFont::DemiBold), QStringLiteral("sign-out-cancel-button"), panel);
    m_tinted.append(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_confirmation->hide();
        m_signOut->show();
    });
    content->addWidget(cancel, 0, Qt::AlignHCenter);
    return panel;
}

void AccountView::showSignOutConfirmation()
{
    m_confirmation->show();
    m_signOut->hide();
    // The panel opens under the fold of a short sheet: lay it out now and bring its buttons into view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The pending layout pass has just run, so the panel has its real position; before it, this
    // call would scroll by outdated geometry. The margin of 16 leaves some room above or below the
    // panel.
    m_scroll->ensureWidgetVisible(m_confirmation, 0, 16);
}

bool AccountView::isSignOutConfirmationShown() const
{
    // isVisibleTo() ignores whether the sheet itself is on screen, and it looks no further than
    // the card, so the second test is needed to tell that the card is the current page.
    return m_confirmation->isVisibleTo(m_accountCard) && m_block->currentWidget() == m_accountCard;
}

// Puts the card back first, so that it shows the normal button while the sign-out runs and also if
// the session does not end. The page changes when the store reports the new phase.
void AccountView::signOut()
{
    m_confirmation->hide();
    m_signOut->show();
    core::startDetached(m_store->signOut());
}

void AccountView::signOutRemovingAIData()
{
    // Removed while the AI services still point at the signed-in account; the switch to the
    // signed-out data follows the sign-out.
    if (m_destinations.removeAIData) {
        // Returns its result before signOut() starts. A failure is reported but does not stop the
        // sign-out.
        const core::Result<void, QString> removed = m_destinations.removeAIData();
        m_aiRemovalText->setText(removed.ok() ? QString() : removed.error());
        // A success also clears the message of an earlier failed attempt.
        m_aiRemovalProblem->setVisible(!removed.ok());
    }
    signOut();
}

// Builds a card that is one large button. `action` is connected with the view as context, so the
// connection ends when the view is deleted.
QWidget *AccountView::makeLinkRow(const QString &symbol, const QString &title, const QString &subtitle,
    const QString &name, std::function<void()> action)
{
    QBoxLayout *unused = nullptr;
    // No padding here: the button fills the card and carries the margin of 18 itself, so the
    // margin reacts to clicks too.
    auto *surface = card(0, nullptr, &unused);
    auto *row = new ui::PushButton(surface);
    row->setObjectName(name);
    row->setAccessibleName(title);
    row->setAccessibleDescription(subtitle);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);
    auto *icon = new SymbolView(symbol, 17, NamedColor::VAccentText, row);
    // Icon, labels and chevron let the mouse through, so the row behaves as one button wherever it
    // is pressed.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    auto *labels = new QVBoxLayout;
    labels->setSpacing(2);
    auto *heading = ui::makeText(title, rounded(15, QFont::DemiBold), NamedColor::VInk, row);
    auto *detail = ui::makeText(subtitle, theme(TextStyle::Footnote), NamedColor::VInkSecondary, row);
    for (QWidget *label : {static_cast<QWidget *>(heading), static_cast<QWidget *>(detail)}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        labels->addWidget(label);
    }
    layout->addLayout(labels, 1);
    layout->addSpacing(8);
    auto *chevron = new SymbolView(QStringLiteral("chevron.right"), 14, NamedColor::VInkTertiary, row);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(chevron, 0, Qt::AlignVCenter);
    row->setMinimumHeight(row->sizeHint().height());
    connect(row, &QPushButton::clicked, this, std::move(action));
    unused->setContentsMargins(0, 0, 0, 0);
    unused->addWidget(row);
    row->setMinimumHeight(76);
    return surface;
}

void AccountView::openDestination(const std::function<QWidget *()> &make, const QString &title)
{
    // Both an empty factory and one that returns null lead to the placeholder, so a click on the
    // link still has a page to show. The factory is called at each click; no page is kept here for
    // reuse.
    QWidget *page = make ? make() : nullptr;
    if (!page) {
        auto *placeholder = new ClampedText(tr("%1 is not available in this version.").arg(title));
        placeholder->setObjectName(QStringLiteral("account-destination-unavailable"));
        placeholder->setAlignment(Qt::AlignHCenter);
        page = placeholder;
    }
    m_stack->push(page);
}

void AccountView::openWelcome()
{
    // The welcome page is handed a callback that could run after the view is gone; the guarded
    // pointer then makes it do nothing. Otherwise it pops the stack, back from the welcome page.
    const QPointer<AccountView> self(this);
    auto *welcome = new screens::WelcomeView(m_store, screens::WelcomeView::Mode::Revisit, [self] {
        if (self)
            self->m_stack->pop();
    });
    m_stack->push(welcome);
}

// Brings the sheet in line with the store. It can be repeated freely, since it sets its values
// from the store's present state and does not build on the last run.
void AccountView::showPhase()
{
    const account::AuthenticationStore::Phase phase = m_store->phase();
    // One page per phase. There is no default case, so a phase added to the enum needs a page and
    // a case here; until then the block would keep its former page.
    switch (phase) {
    case account::AuthenticationStore::Phase::restoring:
        m_block->setCurrentWidget(m_restoring);
        break;
    case account::AuthenticationStore::Phase::signingIn:
        m_block->setCurrentWidget(m_signingIn);
        break;
    case account::AuthenticationStore::Phase::signedOut:
        m_block->setCurrentWidget(m_signInCard);
        break;
    case account::AuthenticationStore::Phase::signedIn:
        m_block->setCurrentWidget(m_accountCard);
        break;
    }
    const std::optional<QString> &message = m_store->errorMessage();
    m_problemLabel->setText(message.value_or(QString()));
    m_problemPanel->setVisible(message.has_value());
    m_signedInProblemLabel->setText(message.value_or(tr("Please try again.")));
    // With a message while signed out, the sign-in card's panel shows it; while signed in, this
    // one does.
    m_signedInProblem->setVisible(message.has_value() && phase == account::AuthenticationStore::Phase::signedIn);

    const std::optional<account::VarnelUser> &user = m_store->user();
    // The account card also copes without a user: it then shows "V" and "Varnel learner".
    m_avatar->setText(user ? user->initials() : QStringLiteral("V"));
    m_name->setText(user ? user->displayName() : tr("Varnel learner"));
    const std::optional<QString> email = user ? user->email : std::nullopt;
    m_email->setText(email.value_or(QString()));
    // A missing email and an empty one both hide the label, so no blank line is left under the
    // name.
    m_email->setVisible(email.has_value() && !email->isEmpty());
    // The flag opens the panel; the store's warning only adds a line to it, so the panel can
    // appear without one.
    m_notSaved->setVisible(m_store->sessionIsMemoryOnly());
    m_notSavedLabel->setText(m_store->storageWarning().value_or(QString()));
    m_notSavedLabel->setVisible(m_store->storageWarning().has_value());
    m_enrolment->setText(enrolmentText(m_store->enrolledLernitIDs().size()));
    const bool refreshing = m_store->isRefreshingAccount();
    m_refresh->setText(refreshing ? tr("Refreshing…") : tr("Refresh enrolments"));
    // Disabled for the length of a refresh so that a second click cannot start another.
    m_refresh->setEnabled(!refreshing);
    // Leaving the signed-in phase, through this sheet or otherwise, closes an open confirmation.
    // Without this, the next sign-in would meet the card with the question still open.
    if (phase != account::AuthenticationStore::Phase::signedIn) {
        m_confirmation->hide();
        m_signOut->show();
    }
}

// Shared by the constructor, showEvent() and the card's appearanceChosen signal: the picker shows
// the stored choice again, then the colours are redone to match.
void AccountView::updateAppearancePicker()
{
    m_appearanceCard->showStoredAppearance();
    applyTint();
}

// The theme's colours are resolved into plain palette colours, which do not follow later changes,
// so the whole set is written again each time. The palettes set here belong to child widgets: a
// new palette on the view itself would send it a PaletteChange and lead back here through
// changeEvent().
void AccountView::applyTint()
{
    for (QPushButton *button : std::as_const(m_tinted)) {
        QPalette tint = button->palette();
        tint.setColor(QPalette::ButtonText, VarnelTheme::color(NamedColor::VAccentText));
        button->setPalette(tint);
    }
    if (m_destructive) {
        QPalette red = m_destructive->palette();
        red.setColor(QPalette::ButtonText, VarnelTheme::color(NamedColor::VCoral));
        m_destructive->setPalette(red);
    }
    for (const auto &[widget, color] : std::as_const(m_coloured)) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, VarnelTheme::color(color));
        widget->setPalette(palette);
    }
    QPalette avatar = m_avatar->palette();
    avatar.setColor(QPalette::WindowText, VarnelTheme::color(NamedColor::VOnBrand));
    avatar.setColor(QPalette::Window, VarnelTheme::color(NamedColor::VNavy));
    m_avatar->setPalette(avatar);
    // The style sheet draws the circle: radius 36 is half of the fixed 72. QColor::name() gives
    // #rrggbb without alpha, so both colours are taken as opaque.
    m_avatar->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 36px; }")
            .arg(VarnelTheme::color(NamedColor::VNavy).name(), VarnelTheme::color(NamedColor::VOnBrand).name()));
    m_appearanceCard->applyTint();
}

void AccountView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The setting may have changed elsewhere while the sheet was hidden.
    updateAppearancePicker();
    // Once per launch in the store; this matters only when the sheet is the first to ask.
    core::startDetached(m_store->restoreSession());
}

// Needed because applyTint() stores resolved colours: without it, an open sheet would keep the
// tints of the old palette after a switch between light and dark.
void AccountView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A child gets ApplicationPaletteChange; the sheet shown as a window of its own gets only
    // PaletteChange.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyTint();
}

} // namespace screens
