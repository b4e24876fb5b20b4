#pragma once

// WelcomeCopy: the fixed copy that presents the app: its four capabilities and the eight subject
// areas of the catalogue, and the rows that present the service the platform is (its own mark
// only). Each call builds its list afresh, translated for the current locale (the English texts
// are the keys). Thread: GUI thread.

#include <QList>
#include <QString>

namespace screens {

class WelcomeCopy
{
public:
    WelcomeCopy() = delete;

    // One capability, identified by its symbol.
    struct Capability
    {
        QString symbol; // system symbol name, not translated
        QString title;
        QString detail;

        bool operator==(const Capability &) const = default;
    };

    // One row presenting a service; identified by its asset.
    struct Member
    {
        QString asset;
        QString name;
        QString spokenName;
        QString holds;
        QString purpose;
        QString role;

        bool operator==(const Member &) const = default;
    };

    static QList<Capability> capabilities();
    static QStringList subjects();
    // The platform itself, the only row the app presents.
    static QList<Member> members();
};

} // namespace screens
