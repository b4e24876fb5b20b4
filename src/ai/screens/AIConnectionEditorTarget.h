#pragma once

// AIConnectionEditorTarget: what the connection editor sheet opens on, the list of connections, a
// new connection (from a preset or the preset picker) or a stored connection. Presenters keep an
// optional target as their open sheet: a different target replaces the sheet, none closes it, so
// targets compare and hash by their case and payload. A plain value, usable from any thread.

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>

namespace ai::screens {

class AIConnectionEditorTarget
{
public:
    enum class Kind { List, New, Edit };

    static AIConnectionEditorTarget list();
    // A preset id the catalogue does not know opens the picker, as no id does.
    static AIConnectionEditorTarget newConnection(std::optional<QString> presetID = std::nullopt);
    static AIConnectionEditorTarget edit(const QUuid &connectionID);

    Kind kind() const { return m_kind; }
    const std::optional<QString> &presetID() const { return m_presetID; }
    QUuid connectionID() const { return m_connectionID; }

    // "list", "new-" followed by the preset id (nothing after the hyphen without one), or the
    // connection id as 36 upper-case hexadecimal digits and hyphens.
    QString id() const;

    bool operator==(const AIConnectionEditorTarget &) const = default;

private:
    AIConnectionEditorTarget(Kind kind, std::optional<QString> presetID, QUuid connectionID);

    Kind m_kind;
    std::optional<QString> m_presetID;
    QUuid m_connectionID;
};

size_t qHash(const AIConnectionEditorTarget &target, size_t seed = 0) noexcept;

} // namespace ai::screens
