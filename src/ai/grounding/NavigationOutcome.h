#pragma once

// NavigationOutcome: what opening a cited place in the study context gave: the place was published
// to the viewer, the citation belongs to another component of the Lernit (its identifier), the
// cited document has changed since the answer, or the citation names no component.
// Thread: any. Plain value.

#include <QtGlobal>

namespace ai::grounding {

struct NavigationOutcome
{
    enum class Kind { Opened, OtherComponent, ContentChanged, NoComponent };

    Kind kind = Kind::NoComponent;
    qint64 componentID = 0; // OtherComponent only

    static NavigationOutcome opened() { return {Kind::Opened, 0}; }
    static NavigationOutcome otherComponent(qint64 componentID) { return {Kind::OtherComponent, componentID}; }
    static NavigationOutcome contentChanged() { return {Kind::ContentChanged, 0}; }
    static NavigationOutcome noComponent() { return {Kind::NoComponent, 0}; }

    bool operator==(const NavigationOutcome &) const = default;
};

} // namespace ai::grounding
