#pragma once

// The Ask-AI panel's menus: items with a symbol and a mnemonic on their first letter or digit.
// Names and models inside titles stay literal ("&" is doubled).
// Thread: GUI thread.

#include <QString>

class QAction;
class QMenu;

namespace ai::panel {

QString withMnemonic(const QString &title);
// An item with the symbol drawn in the menu's text colour (none for an empty symbol).
QAction *addMenuItem(QMenu *menu, const QString &title, const QString &symbol = {});
QMenu *addSubmenu(QMenu *menu, const QString &title, const QString &symbol = {});

} // namespace ai::panel
