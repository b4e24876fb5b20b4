#pragma once

// Reading a list reply that comes in one of several shapes: the bare array, or the array under
// one of a few members (possibly one object deeper). Internal to the catalogue library.
//
// The shapes are tried in order and the first that reads wins, an empty array included. A member
// holding an array in which some element fails is passed over for the next shape, but when no
// shape reads at all, that element's error is the reply's error: a reply whose rows could not be
// read must not look like a learner with no enrolments or a Lernit with no components. Only when
// no candidate member holds an array at all is the result an empty list.

#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <iterator>
#include <optional>

namespace catalogue::detail {

// One shape: the member keys leading from the reply object to the array.
using MemberPath = std::initializer_list<QStringView>;

template <class T, class ReadElement>
core::json::Read<QList<T>> readListEnvelope(
    const QJsonValue &reply, std::initializer_list<MemberPath> shapes, ReadElement readElement)
{
    if (reply.isArray())
        return core::json::readArray<T>(reply.toArray(), readElement);
    if (!reply.isObject())
        return core::fail(core::DecodeError {
            core::DecodeError::Kind::TypeMismatch, {}, QStringLiteral("Expected an array or an object.")});
    std::optional<core::DecodeError> firstFailure;
    for (const MemberPath &path : shapes) {
        QJsonValue value = reply;
        for (const QStringView key : path)
            value = value.isObject() ? value.toObject().value(key) : QJsonValue(QJsonValue::Undefined);
        if (!value.isArray())
            continue;
        core::json::Read<QList<T>> rows = core::json::readArray<T>(value.toArray(), readElement);
        if (rows)
            return rows;
        if (!firstFailure) {
            core::DecodeError error = std::move(rows).error();
            for (auto key = std::rbegin(path); key != std::rend(path); ++key)
                error = error.within(key->toString());
            firstFailure = std::move(error);
        }
    }
    if (firstFailure)
        return core::fail(std::move(*firstFailure));
    return QList<T> {};
}

} // namespace catalogue::detail
