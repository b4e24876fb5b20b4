#pragma once

// What assistive technologies learn of a Lernit card: its label, hint and identifier.

#include "catalogue/Lernit.h"

#include <QString>

namespace ui {

enum class SavedOnDevice {
    No,
    Yes,
};

// The title; "by <instructor>" when the Lernit names one; the summary when not empty; "Details
// saved on this device" when saved; the present parts joined with ". ".
QString lernitCardAccessibleLabel(const catalogue::Lernit &lernit, SavedOnDevice saved);
// "Opens Lernit details".
QString lernitCardAccessibleHint();
// "lernit-card-<id>".
QString lernitCardIdentifier(qint64 lernitID);

} // namespace ui
