/*
 * Builds a small fixed-width dialog with a warning about the address and an OK button. present()
 * is the usual way in: it creates the dialog, opens it without waiting for an answer and returns
 * it.
 */
#include "AddressNotOpenedNotice.h"

#include "ui/ExternalUrlOpener.h"
#include "ui/views/InlineNotice.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>

namespace app {

AddressNotOpenedNotice::AddressNotOpenedNotice(const QUrl &url, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("address-not-opened"));
    setWindowTitle(tr("Cannot Open Link"));
    // Closing deletes the object, so it has to be created with new, never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    constexpr int width = 460;
    constexpr int margin = 20;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(14);

    // The height measured below holds only for this width: 460 less two margins of 20 leaves the
    // message 420 pixels, the width its text is wrapped at.
    setFixedWidth(width);
    auto *notice = new ui::InlineNotice(ui::InlineNotice::Kind::Warning, ui::addressNotOpenedText(url), this);
    notice->setObjectName(QStringLiteral("address-not-opened-message"));
    // A dialog does not ask its layout for the height at its width: the whole message is reserved.
    notice->setMinimumHeight(notice->heightForWidth(width - 2 * margin));
    layout->addWidget(notice);

    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("address-not-opened-ok"));
    ok->setStyle(ui::VarnelPrimaryButtonStyle::shared());
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok);
}

// The returned pointer is valid only until the learner closes the dialog; a caller that keeps it
// needs a QPointer.
AddressNotOpenedNotice *AddressNotOpenedNotice::present(const QUrl &url, QWidget *parent)
{
    auto *notice = new AddressNotOpenedNotice(url, parent);
    notice->open();
    return notice;
}

} // namespace app
