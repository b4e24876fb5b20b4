/*
 * Builds the four kinds of bookmark target and turns them into a label, a JSON form and a hash.
 * Each factory sets the kind and just the fields that belong to it, and toJson writes those fields
 * in an object under one key that stands for the kind. fromJson goes the other way: it finds that
 * key, and readCase reads the inner object and calls the matching factory.
 */
#include "LearningAnchor.h"

#include "PlaybackTime.h"

namespace learning {

using core::DecodeError;
using core::json::Read;

namespace {

// These texts are the stored form, shared by reading and writing, so changing one makes anchors
// already saved with it unreadable.
const QString lernitKey = QStringLiteral("lernit");
const QString componentKey = QStringLiteral("component");
const QString videoTimestampKey = QStringLiteral("videoTimestamp");
const QString documentPageKey = QStringLiteral("documentPage");
const QString idKey = QStringLiteral("id");
const QString componentIDKey = QStringLiteral("componentID");
const QString secondsKey = QStringLiteral("seconds");
const QString pageKey = QStringLiteral("page");

// Expects one of the four case keys, which fromJson has made sure of: a key that matches none of
// the three tests below is read as a document page.
Read<LearningAnchor> readCase(const QString &key, const QJsonObject &inner)
{
    if (key == lernitKey)
        return LearningAnchor::lernit();
    if (key == componentKey) {
        CORE_TRY_ASSIGN(qint64 id, core::json::requiredInteger(inner, idKey));
        return LearningAnchor::component(id);
    }
    // Both cases that remain carry the component's identifier, so it is read once before they
    // part.
    CORE_TRY_ASSIGN(qint64 componentID, core::json::requiredInteger(inner, componentIDKey));
    if (key == videoTimestampKey) {
        CORE_TRY_ASSIGN(double seconds, core::json::requiredNumber(inner, secondsKey));
        return LearningAnchor::videoTimestamp(componentID, seconds);
    }
    CORE_TRY_ASSIGN(qint64 page, core::json::requiredInteger(inner, pageKey));
    return LearningAnchor::documentPage(componentID, page);
}

} // namespace

LearningAnchor LearningAnchor::component(qint64 id)
{
    // Fields foreign to the kind keep their zero defaults, here and in the other factories.
    // Equality and qHash take in all four fields, so a stray value would make two anchors to the
    // same place differ.
    LearningAnchor anchor;
    anchor.m_kind = Kind::Component;
    anchor.m_componentID = id;
    return anchor;
}

LearningAnchor LearningAnchor::videoTimestamp(qint64 componentID, double seconds)
{
    LearningAnchor anchor;
    anchor.m_kind = Kind::VideoTimestamp;
    anchor.m_componentID = componentID;
    anchor.m_seconds = seconds;
    return anchor;
}

LearningAnchor LearningAnchor::documentPage(qint64 componentID, qint64 page)
{
    LearningAnchor anchor;
    anchor.m_kind = Kind::DocumentPage;
    anchor.m_componentID = componentID;
    anchor.m_page = page;
    return anchor;
}

QString LearningAnchor::title() const
{
    switch (m_kind) {
    case Kind::Lernit:
        return QStringLiteral("Whole Lernit");
    case Kind::Component:
        return QStringLiteral("This item");
    case Kind::VideoTimestamp:
        return QStringLiteral("At ") + formatPlaybackTime(m_seconds);
    case Kind::DocumentPage:
        return QStringLiteral("Page ") + QString::number(m_page);
    }
    return {};
}

QJsonObject LearningAnchor::toJson() const
{
    // Stays empty for Lernit, which gives {"lernit":{}}. Page 7 of component 3051 gives
    // {"documentPage":{"componentID":3051,"page":7}}.
    QJsonObject inner;
    QString key;
    switch (m_kind) {
    case Kind::Lernit:
        key = lernitKey;
        break;
    case Kind::Component:
        key = componentKey;
        inner.insert(idKey, QJsonValue(m_componentID));
        break;
    case Kind::VideoTimestamp:
        key = videoTimestampKey;
        inner.insert(componentIDKey, QJsonValue(m_componentID));
        inner.insert(secondsKey, QJsonValue(m_seconds));
        break;
    case Kind::DocumentPage:
        key = documentPageKey;
        inner.insert(componentIDKey, QJsonValue(m_componentID));
        inner.insert(pageKey, QJsonValue(m_page));
        break;
    }
    return QJsonObject {{key, inner}};
}

Read<LearningAnchor> LearningAnchor::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject outer, core::json::asObject(value));
    QString found;
    // {} counts 0 and {"lernit":{},"component":{"id":5}} counts 2; both are refused, so the order
    // of the loop never decides which case wins.
    int count = 0;
    for (const QString &key : {lernitKey, componentKey, videoTimestampKey, documentPageKey}) {
        if (outer.contains(key)) {
            found = key;
            ++count;
        }
    }
    if (count != 1)
        return core::fail(DecodeError {
            DecodeError::Kind::TypeMismatch, {}, QStringLiteral("Invalid number of keys found, expected one.")});
    CORE_TRY_ASSIGN(QJsonObject inner, core::json::requiredObject(outer, found));
    Read<LearningAnchor> anchor = readCase(found, inner);
    // readCase reports errors relative to the inner object, so the case key is added here.
    if (!anchor)
        return core::fail(anchor.error().within(found));
    return anchor;
}

size_t qHash(const LearningAnchor &anchor, size_t seed) noexcept
{
    // Minus zero equals zero, so it must hash the same.
    const double seconds = anchor.seconds() == 0 ? 0.0 : anchor.seconds();
    // Covers the same four fields that operator== compares.
    return qHashMulti(seed, int(anchor.kind()), anchor.componentID(), seconds, anchor.page());
}

} // namespace learning
