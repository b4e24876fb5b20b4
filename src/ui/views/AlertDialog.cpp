/*
 * Builds small window-modal dialogs and reports how each one ended through confirmed() or
 * dismissed(). The static functions create a dialog, fill it and return it without showing it.
 * Confirmations and plain alerts share the body from buildHouseBody(), while addressNotOpened()
 * lays out its own and leaves m_surface and m_body unset, which later methods test for. Every
 * button leads through accept() or reject() to done(), where the outcome is sent.
 */
#include "AlertDialog.h"

#include "ui/ExternalUrlOpener.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/DestructiveTextButton.h"
#include "ui/views/InlineNotice.h"
#include "ui/views/PushButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace ui {

AlertDialog::AlertDialog(QWidget *parent, const QString &identifier, const QString &title)
    : QDialog(parent), m_title(title)
{
    setObjectName(identifier);
    setWindowTitle(title);
    // The dialog deletes itself after closing, so callers must not use the pointer beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
}

// Must run before any button is placed, because it creates m_surface, whose layout takes the
// buttons. The names of the parts extend the object name set in the constructor.
void AlertDialog::buildHouseBody(const QString &message)
{
    m_message = message;
    setAccessibleName(m_title);
    setMinimumWidth(360);
    setMaximumWidth(460);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_surface = new ui::RoundedSurface(ui::NamedColor::VSurface, 0, this);
    outer->addWidget(m_surface);
    auto *layout = new QVBoxLayout(m_surface);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(10);
    auto *heading = new ui::ClampedText(m_title, m_surface);
    heading->setObjectName(objectName() + QStringLiteral("-title"));
    heading->setFont(ui::VarnelTheme::font(ui::TextStyle::Headline));
    heading->setRole(ui::ClampedText::Role::Heading);
    layout->addWidget(heading);
    m_body = new ui::ClampedText(message, m_surface);
    m_body->setObjectName(objectName() + QStringLiteral("-message"));
    m_body->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
    m_body->setColor(ui::NamedColor::VInkSecondary);
    // A hidden label takes no room in the layout, so an empty message leaves no gap; setMessage()
    // can bring it back later.
    m_body->setVisible(!message.isEmpty());
    layout->addWidget(m_body);
    layout->addSpacing(6);
}

// Creates the button only; the caller still has to style it and add it to a layout.
QPushButton *AlertDialog::addDismissButton(const QString &text, const QString &suffix)
{
    m_dismiss = new PushButton(text, this);
    m_dismiss->setObjectName(objectName() + suffix);
    // Return presses this button unless another auto-default button has the focus, so a
    // confirmation does not start out with its confirming button as the default.
    m_dismiss->setDefault(true);
    // Since this ends in reject(), pressing OK in an alert also emits dismissed(), not
    // confirmed().
    connect(m_dismiss, &QPushButton::clicked, this, &QDialog::reject);
    return m_dismiss;
}

AlertDialog *AlertDialog::confirmation(QWidget *parent, const QString &identifier, const QString &title,
    const QString &message, const QString &confirmText, Confirm confirm, const QString &cancelText)
{
    auto *dialog = new AlertDialog(parent, identifier, title);
    dialog->buildHouseBody(message);
    auto *layout = dialog->m_surface->layout();
    if (confirm == Confirm::Destructive) {
        dialog->m_confirm = new ui::DestructiveTextButton(confirmText, dialog);
    } else {
        dialog->m_confirm = new PushButton(confirmText, dialog);
        // A widget does not take ownership of a style set on it, which is what lets one shared
        // instance serve many buttons.
        dialog->m_confirm->setStyle(ui::VarnelPrimaryButtonStyle::shared());
    }
    dialog->m_confirm->setObjectName(identifier + QStringLiteral("-confirm"));
    dialog->addDismissButton(cancelText.isEmpty() ? tr("Cancel") : cancelText, QStringLiteral("-cancel"));
    dialog->m_dismiss->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    // The layout is vertical, so the confirming button stands above the dismissing one.
    layout->addWidget(dialog->m_confirm);
    layout->addWidget(dialog->m_dismiss);
    connect(dialog->m_confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

AlertDialog *AlertDialog::alert(
    QWidget *parent, const QString &identifier, const QString &title, const QString &message, const QString &okText)
{
    auto *dialog = new AlertDialog(parent, identifier, title);
    dialog->buildHouseBody(message);
    dialog->addDismissButton(okText.isEmpty() ? tr("OK") : okText, QStringLiteral("-ok"));
    dialog->m_dismiss->setStyle(ui::VarnelPrimaryButtonStyle::shared());
    dialog->m_surface->layout()->addWidget(dialog->m_dismiss);
    return dialog;
}

AlertDialog *AlertDialog::addressNotOpened(const QUrl &url, QWidget *parent)
{
    auto *dialog = new AlertDialog(parent, QStringLiteral("address-not-opened"), tr("Cannot Open Link"));
    dialog->m_message = ui::addressNotOpenedText(url);
    constexpr int width = 460;
    constexpr int margin = 20;
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(14);
    // The fixed width makes the message height predictable: 460 less a margin of 20 on each side
    // leaves 420 for the notice.
    dialog->setFixedWidth(width);
    auto *notice = new ui::InlineNotice(ui::InlineNotice::Kind::Warning, dialog->m_message, dialog);
    notice->setObjectName(QStringLiteral("address-not-opened-message"));
    // A dialog does not ask its layout for the height at its width: the whole message is reserved.
    notice->setMinimumHeight(notice->heightForWidth(width - 2 * margin));
    layout->addWidget(notice);
    dialog->addDismissButton(tr("OK"), QStringLiteral("-ok"));
    dialog->m_dismiss->setStyle(ui::VarnelPrimaryButtonStyle::shared());
    layout->addWidget(dialog->m_dismiss);
    return dialog;
}

void AlertDialog::setMessage(const QString &message)
{
    // Without a body label, as in addressNotOpened(), the call has no effect and the stored
    // message stays as it was.
    if (!m_body || message == m_message)
        return;
    m_message = message;
    m_body->setText(message);
    m_body->setVisible(!message.isEmpty());
    // While the dialog is hidden the fit is left to showEvent(), which runs it each time the
    // dialog appears.
    if (isVisible())
        fitHeight();
}

void AlertDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_surface)
        fitHeight();
}

// Only ever enlarges the dialog: after a shorter message it keeps its height. The clamp relies on
// the 360 to 460 range set in buildHouseBody(). A heightForWidth() of -1, Qt's answer when height
// does not depend on width, fails the comparison and changes nothing.
void AlertDialog::fitHeight()
{
    // A window is sized from its layout's size hint, which knows nothing of wrapped text: a long
    // message would be cut. The height is taken for the width the dialog has.
    const int width = std::clamp(this->width(), minimumWidth(), maximumWidth());
    if (const int height = heightForWidth(width); height > this->height())
        resize(width, height);
}

void AlertDialog::done(int result)
{
    // The base class goes first, so the dialog is already hidden and Qt's own finished signals are
    // out before ours follow.
    QDialog::done(result);
    if (m_finished)
        return;
    // Set before emitting, so a slot that ends the dialog again cannot cause a second signal. It
    // is not reset here, so one dialog reports one outcome.
    m_finished = true;
    // Any result other than Accepted counts as dismissed, including Escape and closing the window,
    // which QDialog turns into reject().
    if (result == QDialog::Accepted)
        Q_EMIT confirmed();
    else
        Q_EMIT dismissed();
}

} // namespace ui
