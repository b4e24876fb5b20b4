#pragma once

// AIServices: the one shared owner of the AI objects, created on first use. It keeps the account
// key that selects whose AI data is in use: "local" while nobody is signed in, else 16 lower-case
// hexadecimal digits derived from the signed-in learner's platform identifier (the same for the
// same identifier in every run).
//
// This version keeps and switches the account key; the AI objects it will own come later.
//
// Thread: GUI thread. Ownership: shared() lives until the application object is destroyed.
// Signals: accountKeyChanged after a switch to another key (never for the same key).

#include <QObject>
#include <QString>

#include <optional>

namespace ai {

class AIServices : public QObject
{
    Q_OBJECT
public:
    static AIServices &shared();

    // "local" for none or an empty identifier; else the first 8 bytes of SHA-256 of the fixed
    // 16-character prefix followed by the identifier (UTF-8), in lower-case hexadecimal.
    static QString accountKey(const std::optional<QString> &identifier);

    const QString &currentAccountKey() const { return m_accountKey; }

    // Switches the AI data to the account of `identifier` (none: the local data). A call that gives
    // the current key does nothing. Never fails.
    void setAccount(const std::optional<QString> &identifier);

Q_SIGNALS:
    void accountKeyChanged(const QString &key);

private:
    explicit AIServices(QObject *parent = nullptr);

    QString m_accountKey;
};

} // namespace ai
