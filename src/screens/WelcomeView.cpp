/*
 * Builds a welcome page from a scrolling column above a fixed bottom bar, then keeps it current
 * through small update methods. Buttons are created once, hidden, and updateButtons puts the ones
 * that fit the mode and the store's phase into the actions layout, in order. A sign-in runs as a
 * detached coroutine that reports back through guarded pointers, since the page may be gone by
 * then; m_isSigningIn and m_signInProblem hold what the bar shows of it. The update and layout
 * methods touch widgets from both halves, so both must be built before the first of them runs.
 */
#include "WelcomeView.h"

#include "AboutVarnelSheet.h"
#include "account/SignInSettings.h"
#include "core/DetachedTasks.h"
#include "screens/WelcomeCopy.h"
#include "ui/DynamicTypeSize.h"
#include "ui/MotionPreference.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/VarnelButtonStyle.h"
#include "ui/views/VarnelLogo.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>

namespace screens {

namespace {

using Phase = account::AuthenticationStore::Phase;

// Caps both the scrolling column and the bottom bar, so their edges line up on a wide window.
constexpr int kColumnWidth = 760;
constexpr int kWideActionsWidth = 640;

// A canvas-coloured area, optionally with a hairline along its top edge.
class CanvasArea : public QWidget
{
public:
    enum class Edge {
        None,
        TopLine,
    };

    explicit CanvasArea(Edge edge, QWidget *parent = nullptr) : QWidget(parent), m_edge(edge) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ui::VarnelTheme::color(ui::NamedColor::VCanvas));
        // The line is one pixel high and painted over the canvas; makeBottomBar leaves a one-pixel
        // top margin so that the bar's content does not cover it.
        if (m_edge == Edge::TopLine)
            painter.fillRect(QRect(0, 0, width(), 1), ui::VarnelTheme::color(ui::NamedColor::VDivider));
    }

private:
    Edge m_edge;
};

// Lays `inner` out centred across the full width, at most `maximumWidth` wide.
QWidget *centred(QWidget *inner, int maximumWidth, QWidget *parent)
{
    // The row takes over `inner` as its child. Once `inner` has reached its maximum, the layout
    // splits the rest evenly: in a row of 1000 with a maximum of 760, it starts at 120.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    inner->setParent(row);
    inner->setMaximumWidth(maximumWidth);
    layout->addWidget(inner, 1);
    return row;
}

// Without a scheme QUrl would not read the text as a host, so one is put in front; host() then
// drops the port, and "host:8443" gives "host".
QString hostName(const QString &hostAndPort)
{
    return QUrl(QStringLiteral("https://") + hostAndPort).host();
}

} // namespace

// `store` must not be null: it is connected to and asked for its phase here. `onFinish` may be
// empty. The two make calls come first because the updates below use the labels, buttons and
// layouts they create.
WelcomeView::WelcomeView(
    account::AuthenticationStore *store, Mode mode, std::function<void()> onFinish, QWidget *parent)
    : QWidget(parent), m_store(store), m_mode(mode), m_onFinish(std::move(onFinish)), m_spinner(new QTimer(this))
{
    setObjectName(QStringLiteral("welcome-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeMainColumn(), 1);
    layout->addWidget(makeBottomBar(), 0);

    // At 40 ms a tick the turn grows by 0.045 about 25 times a second, or roughly 1.125 per
    // second. Each tick draws a new icon through updateSignInButton, which also starts and stops
    // this timer.
    m_spinner->setInterval(40);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_spinnerTurn += 0.045;
        updateSignInButton();
    });
    connect(m_store, &account::AuthenticationStore::phaseChanged, this, &WelcomeView::updateButtons);
    updateButtons();
    updateProblem();
    applyTint();
    applyLayout();
}

WelcomeView::~WelcomeView() = default;

QWidget *WelcomeView::makeMainColumn()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setAccessibleName(tr("Welcome to Varnel"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the canvas grow with the viewport; without it there would be no spare height for the
    // column's stretches to share out.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *canvas = new CanvasArea(CanvasArea::Edge::None);

    m_column = new QWidget;
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setSpacing(0);
    m_columnLayout->addStretch(0); // index 0: centres the content in the wide layout

    auto *hero = new QWidget(m_column);
    auto *heroLayout = new QVBoxLayout(hero);
    heroLayout->setContentsMargins(0, 0, 0, 0);
    heroLayout->setSpacing(10);
    m_headline = new ui::ClampedText(tr("Welcome to Varnel"), hero);
    m_headline->setObjectName(QStringLiteral("welcome-headline"));
    m_headline->setRole(ui::ClampedText::Role::Heading);
    m_headline->setAlignment(Qt::AlignHCenter);
    m_headline->setColor(ui::NamedColor::VInk);
    m_subtitle = new ui::ClampedText(tr("Study slides, watch lectures and take notes."), hero);
    m_subtitle->setObjectName(QStringLiteral("welcome-subtitle"));
    m_subtitle->setAlignment(Qt::AlignHCenter);
    m_subtitle->setColor(ui::NamedColor::VInkSecondary);
    heroLayout->addWidget(m_headline);
    heroLayout->addWidget(m_subtitle);
    m_columnLayout->addWidget(hero);
    m_columnLayout->addSpacing(32);
    m_columnLayout->addWidget(makeFamilySection(m_column));
    m_columnLayout->addStretch(1); // last: keeps the content at the top in the narrow layout

    auto *centring = new QVBoxLayout(canvas);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addWidget(centred(m_column, kColumnWidth, canvas), 1);
    // Called last because a scroll area needs its widget's layout in place by then. From here on
    // it owns the canvas.
    m_scroll->setWidget(canvas);
    return m_scroll;
}

QWidget *WelcomeView::makeFamilySection(QWidget *parent)
{
    // The platform's own card only: the app presents no other services or organisations.
    const ui::HeadedSection headed = ui::makeHeadedSection(tr("Where your lessons come from"),
        ui::VarnelTheme::font(ui::TextStyle::Footnote, ui::FontDesign::Rounded, QFont::DemiBold),
        ui::NamedColor::VInkSecondary, 10, parent);
    QWidget *section = headed.widget;
    QVBoxLayout *layout = headed.layout;
    section->setObjectName(QStringLiteral("welcome-family"));

    for (const WelcomeCopy::Member &member : WelcomeCopy::members()) {
        auto *card = new ui::RoundedSurface(ui::NamedColor::VSurface, 18, section);
        card->setBorder(ui::NamedColor::VControlBorder);
        card->setObjectName(QStringLiteral("welcome-family-") + member.asset);
        // Gives a screen reader the card as one phrase, with full stops between the parts so that
        // it pauses there.
        card->setAccessibleName(
            member.spokenName + QStringLiteral(". ") + member.holds + QStringLiteral(". ") + member.purpose);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(14);
        row->addWidget(new ui::VarnelLogo(ui::VarnelLogo::Form::Compact, card), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        // Empty content adds no label, so a member without a purpose leaves no blank row or extra
        // spacing in its card.
        const auto addText = [&](const QString &content, const QFont &font, ui::NamedColor color) {
            if (content.isEmpty())
                return;
            texts->addWidget(ui::makeText(content, font, color, card));
        };
        addText(member.name, ui::VarnelTheme::font(17, QFont::DemiBold), ui::NamedColor::VInk);
        addText(member.role + QStringLiteral(" · ") + member.holds, ui::VarnelTheme::font(15, QFont::Medium),
            ui::NamedColor::VInkSecondary);
        addText(member.purpose, ui::VarnelTheme::font(ui::TextStyle::Footnote), ui::NamedColor::VInkSecondary);
        row->addLayout(texts, 1);
        layout->addWidget(card);
    }
    return section;
}

// m_actions must exist before this is called, as it becomes the parent. The button starts hidden
// and outside the layout; updateButtons decides whether and where it appears.
QPushButton *WelcomeView::makeButton(const QString &name)
{
    auto *button = new ui::PushButton(m_actions);
    button->setObjectName(name);
    button->hide();
    return button;
}

QWidget *WelcomeView::makeBottomBar()
{
    auto *bar = new CanvasArea(CanvasArea::Edge::TopLine, this);
    m_bar = new QWidget;
    m_barLayout = new QVBoxLayout(m_bar);
    m_barLayout->setSpacing(10);

    m_problem = new ui::ClampedText(QString(), m_bar);
    m_problem->setObjectName(QStringLiteral("welcome-sign-in-problem"));
    m_problem->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
    m_problem->setColor(ui::NamedColor::VWarningText);
    m_barLayout->addWidget(m_problem);

    m_actions = new QWidget(m_bar);
    m_actions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_actionsLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_actions);
    m_actionsLayout->setContentsMargins(0, 0, 0, 0);

    m_signIn = makeButton(QStringLiteral("welcome-sign-in-button"));
    // Names the host the learner is about to be sent to, without its port, for users of assistive
    // technology.
    m_signIn->setAccessibleDescription(tr("Opens %1 in a secure sign-in window").arg(hostName(account::signInHost())));
    connect(m_signIn, &QPushButton::clicked, this, &WelcomeView::startSignIn);
    m_browse = makeButton(QStringLiteral("welcome-browse-button"));
    m_browse->setText(tr("Browse the catalogue"));
    m_continue = makeButton(QStringLiteral("welcome-continue-button"));
    m_continue->setText(tr("Continue"));
    m_continue->setProperty(ui::VarnelButtonStyle::symbolProperty, QStringLiteral("arrow.right.circle.fill"));
    m_done = makeButton(QStringLiteral("welcome-done-button"));
    m_done->setText(tr("Done"));
    // These three only leave the page and so share one handler. Sign-in is not among them: it
    // calls onFinish from runSignIn, and only once the store is signed in.
    for (QPushButton *leave : {m_browse, m_continue, m_done}) {
        connect(leave, &QPushButton::clicked, this, [this] {
            if (m_onFinish)
                m_onFinish();
        });
    }
    // Starting looks only; updateButtons sets the style again for each button it shows.
    m_browse->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    m_continue->setStyle(ui::VarnelPrimaryButtonStyle::shared());
    m_signIn->setStyle(ui::VarnelPrimaryButtonStyle::shared());
    // The group takes the bar's width up to its own maximum and stays centred.
    auto *actionsRow = new QHBoxLayout;
    // The factor of 1000 leaves the side stretches almost nothing until the group reaches its
    // maximum. In a bar of 760 with side margins of 40, 680 remain: the group stops at 640 and
    // each stretch takes 20.
    actionsRow->addStretch(1);
    actionsRow->addWidget(m_actions, 1000);
    actionsRow->addStretch(1);
    m_barLayout->addLayout(actionsRow);

    m_cancelSignIn = new ui::PushButton(tr("Cancel sign-in"), m_bar);
    m_cancelSignIn->setObjectName(QStringLiteral("welcome-cancel-sign-in-button"));
    m_cancelSignIn->setFlat(true);
    m_cancelSignIn->setCursor(Qt::PointingHandCursor);
    m_cancelSignIn->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote, ui::FontDesign::Rounded, QFont::Medium));
    m_cancelSignIn->hide();
    connect(m_cancelSignIn, &QPushButton::clicked, this, [this] { m_store->cancelSignIn(); });
    m_barLayout->addWidget(m_cancelSignIn, 0, Qt::AlignHCenter);

    m_about = new ui::PushButton(tr("About Varnel and this app"), m_bar);
    m_about->setObjectName(QStringLiteral("welcome-about-button"));
    m_about->setFlat(true);
    m_about->setCursor(Qt::PointingHandCursor);
    m_about->setFont(ui::VarnelTheme::font(15, QFont::DemiBold));
    m_about->setMinimumHeight(44);
    connect(m_about, &QPushButton::clicked, this, &WelcomeView::showAbout);
    m_barLayout->addWidget(m_about, 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(bar);
    // The top margin of 1 keeps the hairline of the canvas area free.
    layout->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(centred(m_bar, kColumnWidth, bar));
    return bar;
}

// Reads the layout rather than the members, so the result follows the order in which updateButtons
// added the buttons. Items that hold no push button are skipped.
QList<QPushButton *> WelcomeView::actionButtons() const
{
    QList<QPushButton *> buttons;
    for (int i = 0; i < m_actionsLayout->count(); ++i) {
        if (auto *button = qobject_cast<QPushButton *>(m_actionsLayout->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

// Rebuilds the row from nothing: all four buttons are taken out and hidden, then the chosen ones
// are added in the order given. Adding without removing first would keep old positions when the
// phase changes. Taking out a button that is not in the layout does nothing.
void WelcomeView::updateButtons()
{
    for (QPushButton *button : {m_signIn, m_browse, m_continue, m_done}) {
        m_actionsLayout->removeWidget(button);
        button->hide();
    }
    for (const WelcomeButtonChoice &choice : welcomeButtons(m_mode, m_store->phase())) {
        QPushButton *button = nullptr;
        switch (choice.button) {
        case WelcomeButton::SignIn:
            button = m_signIn;
            break;
        case WelcomeButton::Browse:
            button = m_browse;
            break;
        case WelcomeButton::Continue:
            button = m_continue;
            break;
        case WelcomeButton::Done:
            button = m_done;
            break;
        }
        // Set on each pass because the same button can be primary in one phase and secondary in
        // another.
        if (choice.look == ButtonLook::Primary)
            button->setStyle(ui::VarnelPrimaryButtonStyle::shared());
        else
            button->setStyle(ui::VarnelSecondaryButtonStyle::shared());
        // Equal stretch factors share the width evenly when the buttons stand in a row.
        m_actionsLayout->addWidget(button, 1);
        button->show();
    }
    // Comes last because the cancel link depends on whether the sign-in button has just been shown
    // or hidden.
    updateSignInButton();
}

// The palette holds a fixed colour, not a link to the theme, so this has to run again whenever the
// theme's colours change.
void WelcomeView::applyTint()
{
    QPalette tint = m_about->palette();
    tint.setColor(QPalette::ButtonText, ui::VarnelTheme::color(ui::NamedColor::VAccentText));
    m_about->setPalette(tint);
    m_cancelSignIn->setPalette(tint);
}

void WelcomeView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The spinner's colour is baked into its pixmap, so the sign-in button is redrawn along with
    // the tint. applyTint sends a different event, PaletteChange, to its two buttons and so does
    // not lead back here.
    if (event->type() == QEvent::ApplicationPaletteChange) {
        applyTint();
        updateSignInButton();
    }
}

// Brings the sign-in button, the cancel link and the timer in line with m_isSigningIn. It can be
// called at any time and is also the timer's tick, so it must stay cheap and repeatable.
void WelcomeView::updateSignInButton()
{
    m_signIn->setEnabled(!m_isSigningIn);
    // isVisibleTo asks whether the button would show once the page does. isVisible would be false
    // while the page itself is still hidden, as it is during construction.
    m_cancelSignIn->setVisible(m_isSigningIn && m_signIn->isVisibleTo(this));
    if (!m_isSigningIn) {
        m_spinner->stop();
        m_signIn->setIcon(QIcon());
        m_signIn->setText(tr("Sign in with Varnel"));
        m_signIn->setProperty(ui::VarnelButtonStyle::symbolProperty, QStringLiteral("lock.fill"));
        // A changed dynamic property does not by itself repaint a widget, and setText with the
        // same text does nothing, so the new symbol needs this call.
        m_signIn->update();
        return;
    }
    m_signIn->setText(tr("Opening secure sign-in…"));
    // Clears the lock symbol so that it does not show beside the spinner icon.
    m_signIn->setProperty(ui::VarnelButtonStyle::symbolProperty, QString());
    // Keeps the spinner sharp on dense screens: at a ratio of 2 the pixmap is 40 by 40 pixels but
    // is still drawn in 20 by 20 units.
    const qreal ratio = devicePixelRatioF();
    QPixmap frame(QSize(20, 20) * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is copied into an icon.
        QPainter painter(&frame);
        ui::ActivityIndicator::paint(
            painter, QRectF(1, 1, 18, 18), ui::VarnelTheme::color(ui::NamedColor::VOnBrand), m_spinnerTurn);
    }
    m_signIn->setIconSize(QSize(20, 20));
    m_signIn->setIcon(QIcon(frame));
    // With reduced motion the timer stays off and the single frame drawn above stands still. The
    // isActive test keeps a tick from restarting the timer that sent it.
    if (!m_spinner->isActive() && isVisible() && !ui::reduceMotion())
        m_spinner->start();
}

void WelcomeView::updateProblem()
{
    m_problem->setText(m_signInProblem.value_or(QString()));
    m_problem->setVisible(m_signInProblem.has_value());
}

// The flag is set and the old problem cleared before the task starts, because a task may run some
// way, even to its end, before startDetached returns. Setting the flag afterwards could leave the
// button disabled for good.
void WelcomeView::startSignIn()
{
    if (m_isSigningIn)
        return;
    m_isSigningIn = true;
    m_signInProblem.reset();
    updateProblem();
    updateSignInButton();
    core::startDetached(runSignIn(QPointer<WelcomeView>(this), m_store, m_onFinish));
}

// Static, with guarded pointers and its own copy of the callback, so that nothing after the wait
// relies on the page being alive. The store must exist at the call, as it is used before the first
// check.
QCoro::Task<> WelcomeView::runSignIn(
    QPointer<WelcomeView> self, QPointer<account::AuthenticationStore> store, std::function<void()> onFinish)
{
    co_await store->signIn(account::AccountChoice::Current);
    // The store may have been destroyed during the wait, and everything below reads from it.
    if (!store)
        co_return;
    // Done before onFinish, which may delete the page.
    if (self) {
        self->m_isSigningIn = false;
        self->updateSignInButton();
    }
    // The outcome is read from the store's phase and message. An attempt that ends with neither a
    // signed-in phase nor a message shows no problem; the page only gets its signal.
    if (store->phase() == Phase::signedIn) {
        if (onFinish)
            onFinish();
    } else if (store->errorMessage() && self) {
        self->m_signInProblem = store->errorMessage();
        // Cleared once the page has its copy, so the same message is not left for another reader
        // of the store. If the page is gone, the message stays where it is.
        store->setErrorMessage(std::nullopt);
        self->updateProblem();
    }
    // Checked again because onFinish may have deleted the page since the last check.
    if (self)
        Q_EMIT self->signInEnded();
}

bool WelcomeView::showsAbout() const
{
    // The guarded pointer turns null when the dialog is destroyed, so a closed and deleted dialog
    // counts as not shown.
    return m_aboutDialog && m_aboutDialog->isVisible();
}

void WelcomeView::showAbout()
{
    if (showsAbout())
        return;
    m_aboutDialog = AboutVarnelSheet::present(this);
}

// Sets what depends on the width class or text size: fonts, margins, button direction and the
// group's maximum. It may run repeatedly, since it only overwrites values.
void WelcomeView::applyLayout()
{
    const bool wide = usesWideLayout(width());
    m_wide = wide;
    m_headline->setFont(ui::VarnelTheme::font(
        wide ? ui::TextStyle::LargeTitle : ui::TextStyle::Title, ui::FontDesign::Rounded, QFont::Bold));
    m_subtitle->setFont(ui::VarnelTheme::font(wide ? ui::TextStyle::Title3 : ui::TextStyle::Body));
    const int side = wide ? 40 : 24;
    m_columnLayout->setContentsMargins(side, wide ? 48 : 28, side, 24);
    // Wide: the content is centred in a column at least as tall as the screen; otherwise it starts
    // at the top.
    m_columnLayout->setStretch(0, wide ? 1 : 0);
    m_barLayout->setContentsMargins(side, 12, side, 12);
    // Accessibility text sizes stack the buttons even on a wide page, where labels side by side
    // would run out of room.
    const bool row = wide && !isAccessibilitySize(ui::currentDynamicTypeSize());
    m_actionsLayout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_actionsLayout->setSpacing(row ? 14 : 10);
    m_actions->setMaximumWidth(wide ? kWideActionsWidth : QWIDGETSIZE_MAX);
}

void WelcomeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Most resizes stay within one width class, so the layout is redone only when the limit is
    // crossed.
    if (usesWideLayout(width()) != m_wide)
        applyLayout();
}

void WelcomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_hasAppeared)
        return;
    // Set before the motion check, so a page first shown with reduced motion does not fade in on a
    // later show.
    m_hasAppeared = true;
    if (ui::reduceMotion())
        return;
    // Fade the page in once per presentation.
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(350);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, effect,
        [effect](const QVariant &value) { effect->setOpacity(value.toReal()); });
    // Removing the effect also deletes it. Left in place, it would keep sending the page through
    // an offscreen image on each repaint, even at full opacity.
    connect(m_fade, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    m_fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace screens
