#pragma once

// The texts of a row of the connections list and of the delete confirmation, in one place.
// Thread: any thread (reads the current locale).

#include "ai/foundation/AIConnection.h"

#include <QCoreApplication>
#include <QString>

namespace ai::screens {

class ConnectionRowText
{
    Q_DECLARE_TR_FUNCTIONS(ConnectionRowText)
public:
    ConnectionRowText() = delete;

    // The everyday model trimmed when that leaves text, else the default model as stored.
    static QString modelLabel(const AIConnection &connection);
    // Host, "local", the key mark and the test mark, joined by " · ".
    static QString statusLine(const AIConnection &connection);
    // The date as the locale's abbreviated date style (short month name), without a time.
    static QString abbreviatedDate(const QDate &date);
    // "ai-connection-row-" followed by the name.
    static QString rowIdentifier(const AIConnection &connection);
    // "Delete “<name>”?"
    static QString deleteTitle(const QString &name);
    static QString deleteMessage();
    static QString deleteAction();
};

} // namespace ai::screens
