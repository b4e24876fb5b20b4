#pragma once

// The inline emphasis of the panel's own texts: in a localised format, "**" switches bold on or
// off and "*" italic, and each "%@" or "%lld" takes the next value in order. Values are inserted
// as they are, in the emphasis around them: a name holding "*", "**" or "<b>" shows those
// characters and changes no formatting. An unclosed mark in a translation simply runs to the end.
// Thread: any. Pure function.

#include "rendering/RichText.h"

#include <QColor>
#include <QFont>
#include <QStringList>

namespace ai::panel {

rendering::RichText emphasisedText(
    const QString &format, const QStringList &values, const QFont &font, const QColor &color);

} // namespace ai::panel
