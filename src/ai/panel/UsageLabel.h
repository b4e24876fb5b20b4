#pragma once

// UsageLabel: the one-line token and cost summary at the end of an answer's action row:
// "1,234 in · 567 out · ≈ $0.0042", each part only when its figure is present and plausible, "≈ "
// before the token counts and " (estimated)" after the line when the figures are estimates. It is
// read aloud as "Tokens: " and the parts joined by ", ". With no part it draws nothing and takes
// no room. Counts are written in the current locale's integer format; the cost always in the C
// format "≈ $%.4f".
//
// Counts below zero or from 10^15 up, and a cost that is not finite, negative or from 10^9 up,
// come from a broken report and are left out rather than shown.
//
// Identifier: "ai-usage". Thread: GUI thread.

#include "ai/foundation/AIUsage.h"
#include "ui/views/ClampedText.h"

#include <QLocale>

#include <optional>

namespace ai::panel {

class UsageLabel : public ui::ClampedText
{
    Q_OBJECT
public:
    struct Texts
    {
        QString shown;
        QString spoken;
    };

    explicit UsageLabel(QWidget *parent = nullptr);

    void setUsage(const std::optional<AIUsage> &usage);

    // None when no part is present.
    static std::optional<Texts> texts(const AIUsage &usage, const QLocale &locale = QLocale());

private:
    std::optional<AIUsage> m_usage;
    bool m_set = false;
};

} // namespace ai::panel
