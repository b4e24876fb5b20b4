#pragma once

// The pieces the account sheet and its cards are built from: the sheet's rounded fonts, the
// outlined card, the warning panel, a symbol before a title, and the two kinds of button.
// Thread: GUI thread; each builder returns a widget owned by `parent` (or by its caller when
// `parent` is null).

#include "ui/NamedColor.h"
#include "ui/VarnelTheme.h"

#include <QFont>
#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace ui {
class RoundedSurface;
class VarnelButtonStyle;
} // namespace ui

namespace screens::account_view_detail {

QFont rounded(int points, QFont::Weight weight);
QFont theme(ui::TextStyle style);

// A card: the content over VSurface in a rounded rectangle of radius 18 with a 1-point border.
ui::RoundedSurface *card(int padding, QWidget *parent, QBoxLayout **content);
// A warning panel: a leading column over VWarningSoft, radius 14, padded 14, no border.
ui::RoundedSurface *warningPanel(int spacing, const QString &name, QWidget *parent, QBoxLayout **content);
// A symbol followed by a title, in one colour.
QWidget *symbolTitle(
    const QString &symbol, const QString &title, const QFont &font, ui::NamedColor color, QWidget *parent);
QPushButton *styledButton(
    const QString &title, const QString &symbol, ui::VarnelButtonStyle *style, const QString &name, QWidget *parent);
QPushButton *textButton(const QString &title, const QFont &font, const QString &name, QWidget *parent);

} // namespace screens::account_view_detail
