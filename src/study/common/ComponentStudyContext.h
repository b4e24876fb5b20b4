#pragma once

// ComponentStudyContext: what the study viewer knows about where a component comes from: its
// Lernit, the Course it was opened from, and the components in study order (for previous/next).
// A plain value.

#include "catalogue/Lernit.h"
#include "catalogue/LernitComponent.h"

#include <QList>
#include <QString>

#include <optional>

namespace study {

struct ComponentStudyContext
{
    qint64 lernitID = 0;
    QString lernitTitle;
    std::optional<qint64> courseID;
    std::optional<QString> courseTitle;
    QList<catalogue::LernitComponent> orderedComponents;
    std::optional<catalogue::Lernit> lernit;

    bool operator==(const ComponentStudyContext &) const = default;
};

} // namespace study
