#pragma once

// Where a bookmark points: a whole Lernit, a component, a moment of a video or a page of a
// document. A value; equality is exact (seconds compared as floating-point numbers).

#include "core/JsonRead.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

namespace learning {

class LearningAnchor
{
public:
    enum class Kind { Lernit, Component, VideoTimestamp, DocumentPage };

    LearningAnchor() = default; // the whole Lernit
    static LearningAnchor lernit() { return {}; }
    static LearningAnchor component(qint64 id);
    static LearningAnchor videoTimestamp(qint64 componentID, double seconds);
    static LearningAnchor documentPage(qint64 componentID, qint64 page);

    Kind kind() const { return m_kind; }
    // The component of every case but Lernit (the component's own id for Component).
    qint64 componentID() const { return m_componentID; }
    double seconds() const { return m_seconds; }
    qint64 page() const { return m_page; }

    // The label shown for a bookmark at this place ("At 12:34", "Page 7").
    QString title() const;

    // {"videoTimestamp":{"componentID":3051,"seconds":754.2}} and the like.
    QJsonObject toJson() const;
    // Exactly one of the four case keys must be present; other keys are ignored.
    static core::json::Read<LearningAnchor> fromJson(const QJsonValue &value);

    bool operator==(const LearningAnchor &) const = default;

private:
    Kind m_kind = Kind::Lernit;
    qint64 m_componentID = 0;
    double m_seconds = 0;
    qint64 m_page = 0;
};

size_t qHash(const LearningAnchor &anchor, size_t seed = 0) noexcept;

} // namespace learning
