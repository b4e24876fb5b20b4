#pragma once

// Stores publish a property only when its value really changes: assign it, then emit the
// property's NOTIFY signal. Returns whether anything changed.

#include <QObject>

#include <utility>

namespace core {

template <class Object, class T, class U>
bool publish(Object *object, void (Object::*changed)(), T &member, U &&value)
{
    if (member == value)
        return false;
    member = std::forward<U>(value);
    Q_EMIT(object->*changed)();
    return true;
}

} // namespace core
