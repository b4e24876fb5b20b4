/*
 * Builds a themed dialog in two stages: the private constructor makes the frame and the texts,
 * then confirmation() or alert() appends the buttons to the same column. The buttons lead through
 * accept() or reject() to done(), which turns the result code into one of the two signals. The two
 * factories return the dialog without showing it, so the caller can connect to its signals before
 * opening it.
 */
#include "ScreenDialog.h"

#include "DestructiveTextButton.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace learner {

ScreenDialog::ScreenDialog(QWidget *parent, const QString &identifier, const QString &title, const QString &message)
    : QDialog(parent), m_title(title), m_message(message)
{
    setObjectName(identifier);
    setWindowTitle(title);
    setAccessibleName(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(360);
    setMaximumWidth(460);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The outer margins are zero so that this surface fills the window. The factories look it up
    // again to add their buttons to its layout.
    auto *surface = new ui::RoundedSurface(ui::NamedColor::VSurface, 0, this);
    outer->addWidget(surface);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(10);
    auto *heading = new ui::ClampedText(title, surface);
    heading->setObjectName(identifier + QStringLiteral("-title"));
    heading->setFont(ui::VarnelTheme::font(ui::TextStyle::Headline));
    heading->setRole(ui::ClampedText::Role::Heading);
    layout->addWidget(heading);
    // An empty message gets no label, so there is then no "-message" object to find.
    if (!message.isEmpty()) {
        auto *body = new ui::ClampedText(message, surface);
        body->setObjectName(identifier + QStringLiteral("-message"));
        body->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
        body->setColor(ui::NamedColor::VInkSecondary);
        layout->addWidget(body);
    }
    layout->addSpacing(6);
}

ScreenDialog *ScreenDialog::confirmation(QWidget *parent, const QString &identifier, const QString &title,
    const QString &message, const QString &confirmText)
{
    auto *dialog = new ScreenDialog(parent, identifier, title, message);
    // findChild looks at direct children before going deeper, so it finds the constructor's
    // surface. The cast holds only while the constructor gives that surface a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(dialog->findChild<ui::RoundedSurface *>()->layout());
    dialog->m_confirm = new DestructiveTextButton(confirmText, dialog);
    dialog->m_confirm->setObjectName(identifier + QStringLiteral("-confirm"));
    dialog->m_dismiss = new QPushButton(tr("Cancel"), dialog);
    dialog->m_dismiss->setObjectName(identifier + QStringLiteral("-cancel"));
    dialog->m_dismiss->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    dialog->m_dismiss->setDefault(true); // Return never deletes by accident
    // Adding the buttons to the layout moves them from the dialog to the surface, below the texts
    // and in the order of these calls.
    layout->addWidget(dialog->m_confirm);
    layout->addWidget(dialog->m_dismiss);
    connect(dialog->m_confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(dialog->m_dismiss, &QPushButton::clicked, dialog, &QDialog::reject);
    return dialog;
}

ScreenDialog *ScreenDialog::alert(
    QWidget *parent, const QString &identifier, const QString &title, const QString &message)
{
    auto *dialog = new ScreenDialog(parent, identifier, title, message);
    auto *layout = static_cast<QVBoxLayout *>(dialog->findChild<ui::RoundedSurface *>()->layout());
    dialog->m_dismiss = new QPushButton(tr("OK"), dialog);
    dialog->m_dismiss->setObjectName(identifier + QStringLiteral("-ok"));
    dialog->m_dismiss->setStyle(ui::VarnelPrimaryButtonStyle::shared());
    dialog->m_dismiss->setDefault(true);
    layout->addWidget(dialog->m_dismiss);
    // OK goes through reject(), so done() reports it as dismissed. An alert's m_confirm stays
    // null.
    connect(dialog->m_dismiss, &QPushButton::clicked, dialog, &QDialog::reject);
    return dialog;
}

void ScreenDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window is sized from its layout's size hint, which knows nothing of wrapped text: a long
    // message would be cut. The height is taken for the width the dialog has.
    const int width = std::clamp(this->width(), minimumWidth(), maximumWidth());
    // The size only grows: at 360 by 150 with a text that needs 210, the dialog becomes 360 by
    // 210. A layout without height-for-width answers -1, which changes nothing.
    if (const int height = heightForWidth(width); height > this->height())
        resize(width, height);
}

void ScreenDialog::done(int result)
{
    QDialog::done(result);
    if (m_finished)
        return;
    // Set before the signal goes out, so a slot that leads back into done() cannot cause a second
    // one.
    m_finished = true;
    if (result == QDialog::Accepted)
        Q_EMIT confirmed();
    else
        Q_EMIT dismissed();
}

} // namespace learner
