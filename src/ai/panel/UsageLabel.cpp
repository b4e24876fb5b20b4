/*
 * Turns a usage report into a shown line and a spoken line, and hides the label when no figure is
 * usable. texts() does the formatting without touching a label; setUsage() applies its result and
 * skips a report equal to the last one.
 */
#include "ai/panel/UsageLabel.h"

#include "ai/panel/MessageTexts.h"
#include "ui/VarnelTheme.h"

#include <cmath>

namespace ai::panel {

namespace {

constexpr qint64 kCountLimit = 1'000'000'000'000'000;
constexpr double kCostLimit = 1e9;

std::optional<qint64> plausibleCount(const std::optional<qint64> &count)
{
    if (!count || *count < 0 || *count >= kCountLimit)
        return std::nullopt;
    return count;
}

std::optional<double> plausibleCost(const std::optional<double> &cost)
{
    // The finite test is needed for NaN, which would pass both range comparisons because they are
    // false for it.
    if (!cost || !std::isfinite(*cost) || *cost < 0 || *cost >= kCostLimit)
        return std::nullopt;
    return cost;
}

} // namespace

UsageLabel::UsageLabel(QWidget *parent) : ui::ClampedText({}, parent)
{
    setObjectName(QStringLiteral("ai-usage"));
    setFont(ui::VarnelTheme::font(ui::TextStyle::Caption2));
    setColor(ui::NamedColor::VInkTertiaryText);
    setVisible(false);
}

std::optional<UsageLabel::Texts> UsageLabel::texts(const AIUsage &usage, const QLocale &locale)
{
    // Inside this function texts:: still means the namespace, since lookup before :: ignores the
    // member function of that name.
    const QString prefix = usage.source == AIUsage::Source::estimated ? QStringLiteral("\u2248 ") : QString();
    QStringList parts;
    if (const auto input = plausibleCount(usage.inputTokens))
        parts.append(texts::inputTokens(prefix + locale.toString(*input)));
    if (const auto output = plausibleCount(usage.outputTokens))
        parts.append(texts::outputTokens(prefix + locale.toString(*output)));
    // The cost carries its sign whatever the source is. An estimate with 1234 input tokens, no
    // output count and a cost of 0.0042 has two parts, "≈ 1,234" in its input wording and "≈
    // $0.0042".
    if (const auto cost = plausibleCost(usage.costUSD))
        parts.append(QString::asprintf("\u2248 $%.4f", *cost));
    if (parts.isEmpty())
        return std::nullopt;
    QString shown = parts.join(QStringLiteral(" \u00b7 "));
    if (usage.source == AIUsage::Source::estimated)
        shown += texts::estimatedSuffix();
    return Texts {shown, texts::tokensSpoken(parts.join(QStringLiteral(", ")))};
}

void UsageLabel::setUsage(const std::optional<AIUsage> &usage)
{
    // m_set lets the first call through even when it passes no usage, which equals the initial
    // m_usage.
    if (m_set && usage == m_usage)
        return;
    m_set = true;
    m_usage = usage;
    const std::optional<Texts> shown = usage ? texts(*usage) : std::nullopt;
    setText(shown ? shown->shown : QString());
    setAccessibleName(shown ? shown->spoken : QString());
    setVisible(shown.has_value());
}

} // namespace ai::panel
