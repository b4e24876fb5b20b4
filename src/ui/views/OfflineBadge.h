#pragma once

// OfflineBadge: the small "Saved" capsule over a cover whose Lernit's details are saved on the
// device. Hidden from assistive technologies (the card's label says it).
// Thread: GUI thread.

#include "RoundedSurface.h"

namespace ui {

class OfflineBadge : public RoundedSurface
{
    Q_OBJECT
public:
    explicit OfflineBadge(QWidget *parent = nullptr);

    QSize sizeHint() const override;
};

} // namespace ui
