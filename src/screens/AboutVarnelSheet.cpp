/*
 * Shows the About view in a window-modal dialog, under a bar with a centred title and a Done
 * button. present brings forward a sheet the presenter already shows, or else opens a new one. The
 * button's text colour lives in its own palette, so changeEvent applies it again whenever the
 * palette changes.
 */
#include "AboutVarnelSheet.h"

#include "AboutVarnelView.h"
#include "AccountSheetWidgets.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/RoundedSurface.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPushButton>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

AboutVarnelSheet::AboutVarnelSheet(QWidget *presenter) : QDialog(presenter)
{
    setObjectName(QStringLiteral("about-varnel-sheet"));
    // The sheet is opened without blocking, so no caller waits to delete it; closing does. A
    // pointer returned by present is therefore good only while the sheet is open.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(AboutVarnelView::title());
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new ui::RoundedSurface(NamedColor::VSurface, 0, this);
    bar->setObjectName(QStringLiteral("about-top-bar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 8, 12, 8);
    auto *title
        = ui::makeText(AboutVarnelView::title(), VarnelTheme::font(ui::TextStyle::Headline), NamedColor::VInk, bar);
    title->setRole(ui::ClampedText::Role::Heading);
    title->setAlignment(Qt::AlignHCenter);
    m_done = account_view_detail::textButton(
        tr("Done"), VarnelTheme::font(ui::TextStyle::Headline), QStringLiteral("about-done-button"), bar);
    // Escape presses Done and so ends in accept, like a click, rather than in the dialog's usual
    // reject. Being the default button, it also answers Return.
    m_done->setShortcut(QKeySequence(Qt::Key_Escape));
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // The same width on both sides keeps the title centred over the sheet.
    barLayout->addSpacing(m_done->sizeHint().width());
    barLayout->addWidget(title, 1, Qt::AlignVCenter);
    barLayout->addWidget(m_done, 0, Qt::AlignVCenter);
    layout->addWidget(bar);
    layout->addWidget(new AboutVarnelView(this), 1);
    resize(640, 720);
    applyTint();
}

AboutVarnelSheet *AboutVarnelSheet::present(QWidget *presenter)
{
    // The presenter is dereferenced here and cannot be null. The search stops at direct children,
    // so a sheet belonging to a nested widget is not taken for this presenter's.
    const auto shown = presenter->findChildren<AboutVarnelSheet *>(QString(), Qt::FindDirectChildrenOnly);
    for (AboutVarnelSheet *sheet : shown) {
        // A closed sheet stays a child until its deferred deletion runs; skipping hidden ones
        // avoids returning an object that is about to go.
        if (sheet->isVisible()) {
            sheet->raise();
            sheet->activateWindow();
            return sheet;
        }
    }
    auto *sheet = new AboutVarnelSheet(presenter);
    sheet->open();
    return sheet;
}

void AboutVarnelSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyTint();
}

void AboutVarnelSheet::applyTint()
{
    // Starts from the button's present palette, so only the text colour changes.
    QPalette tint = m_done->palette();
    tint.setColor(QPalette::ButtonText, VarnelTheme::color(NamedColor::VAccentText));
    // Setting the button's palette sends it a PaletteChange of its own, not this sheet one.
    m_done->setPalette(tint);
}

} // namespace screens
