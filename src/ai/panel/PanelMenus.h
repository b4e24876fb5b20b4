#pragma once

// The Ask-AI panel's menus: items with a symbol and a mnemonic on their first letter or digit.
// Names and models inside titles stay literal ("&" is doubled).
// Thread: GUI thread.

#include <QString>

class QAction;
class QMenu;

namespace ai::panel {

QString withMnemonic(const QString &title);
// The mnemonic on the first letter or digit of the title that no earlier item of the same menu
// holds (`taken`, kept case-folded, gains it); none when every one is taken. Qt only selects an
// item whose mnemonic another shares, so each item of a menu needs a key of its own.
QString withFreeMnemonic(const QString &title, QString &taken);
// An item with the symbol drawn in the menu's text colour (none for an empty symbol).
QAction *addMenuItem(QMenu *menu, const QString &title, const QString &symbol = {});
QMenu *addSubmenu(QMenu *menu, const QString &title, const QString &symbol = {});

} // namespace ai::panel
