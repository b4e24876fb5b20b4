/*
 * Escapes titles for Qt menus and adds items and submenus with an optional symbol. addMenuItem and
 * addSubmenu both go through withMnemonic and setSymbol; withFreeMnemonic is for callers that
 * track the keys used in a menu.
 */
#include "ai/panel/PanelMenus.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace ai::panel {

// The "&" characters are doubled before the marker goes in front, or the marker would be doubled
// too: "A & B" becomes "&A && B".
QString withMnemonic(const QString &title)
{
    QString escaped = title;
    escaped.replace(u'&', QStringLiteral("&&"));
    return u'&' + escaped;
}

// With "c" already taken, "Copy" becomes "C&opy" and `taken` grows to "co".
QString withFreeMnemonic(const QString &title, QString &taken)
{
    QString escaped;
    bool placed = false;
    for (const QChar c : title) {
        const QString key = QString(c).toCaseFolded();
        if (!placed && c.isLetterOrNumber() && !taken.contains(key)) {
            taken += key;
            escaped += u'&';
            placed = true;
        }
        escaped += c == u'&' ? QStringLiteral("&&") : QString(c);
    }
    return escaped;
}

namespace {

void setSymbol(QAction *item, const QString &symbol, const QMenu *menu)
{
    if (symbol.isEmpty())
        return;
    const QImage image
        = ui::symbolImage(symbol, 16, ui::VarnelTheme::color(ui::NamedColor::VInk), menu->devicePixelRatioF());
    if (!image.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(image)));
}

} // namespace

QAction *addMenuItem(QMenu *menu, const QString &title, const QString &symbol)
{
    QAction *item = menu->addAction(withMnemonic(title));
    setSymbol(item, symbol, menu);
    return item;
}

QMenu *addSubmenu(QMenu *menu, const QString &title, const QString &symbol)
{
    QMenu *submenu = menu->addMenu(withMnemonic(title));
    setSymbol(submenu->menuAction(), symbol, menu);
    return submenu;
}

} // namespace ai::panel
