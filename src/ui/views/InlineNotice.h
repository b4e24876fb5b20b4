#pragma once

// InlineNotice: one line of news about a list (information, warning or error) on a tinted rounded
// row: the kind's icon at the top, then the message, shown exactly as given and wrapped as needed.
// Read by assistive technologies as the message alone.
// Thread: GUI thread.

#include "RoundedSurface.h"
#include "catalogue/CatalogNotice.h"

namespace ui {

class ClampedText;
class SymbolView;

class InlineNotice : public RoundedSurface
{
    Q_OBJECT
public:
    enum class Kind {
        Info,
        Warning,
        Error,
    };

    InlineNotice(Kind kind, const QString &message, QWidget *parent = nullptr);
    explicit InlineNotice(const catalogue::CatalogNotice &notice, QWidget *parent = nullptr);

    static Kind kindOf(catalogue::CatalogNotice::Kind kind);

    Kind kind() const { return m_kind; }
    QString message() const;
    // `info.circle.fill`, `exclamationmark.triangle.fill`, `wifi.exclamationmark`.
    static QString symbolName(Kind kind);
    static NamedColor iconColor(Kind kind);
    static NamedColor background(Kind kind);

private:
    Kind m_kind;
    SymbolView *m_icon;
    ClampedText *m_message;
};

} // namespace ui
