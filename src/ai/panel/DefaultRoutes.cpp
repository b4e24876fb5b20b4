/*
 * Decides from the text of the kernel's routing tables whether a default route can be used. Each
 * parser splits its table into lines and fields, passes over lines that are too short or
 * malformed, and stops at the first route with an all-zero destination that usable() accepts.
 * readDefaultRoutes() reads both tables and joins the two results.
 */
#include "ai/panel/DefaultRoutes.h"

#include "core/AtomicFile.h"

#include <QList>

namespace ai::panel {

namespace {

// From linux/route.h and linux/ipv6_route.h: the kernel's own flag bits, stable ABI.
constexpr quint32 kRouteUp = 0x0001;
// Flags 0003 pass usable() because the up bit is set and this one is not; 0201 has both and is
// refused.
constexpr quint32 kRouteReject = 0x0200;
// A routing table is a few lines per interface; a cap keeps a strange file from costing much.
constexpr qint64 kTableCap = 1 << 20;

// Gives none for text that is not hexadecimal or does not fit 32 bits, so a bad field is never
// taken for zero.
std::optional<quint32> hexField(const QByteArray &field)
{
    bool ok = false;
    const quint32 value = field.toUInt(&ok, 16);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

bool isZeroAddress(const QByteArray &field)
{
    // Without the empty test, an empty field would count as zero, because 0 equals 0.
    return !field.isEmpty() && field.count('0') == field.size();
}

bool usable(const QByteArray &interface, quint32 flags)
{
    return interface != "lo" && (flags & kRouteUp) != 0 && (flags & kRouteReject) == 0;
}

} // namespace

bool ipv4TableHasDefaultRoute(const QByteArray &table)
{
    const QList<QByteArray> lines = table.split('\n');
    // Starts at 1 to pass over the header line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        const std::optional<quint32> flags = hexField(fields[3]);
        if (!flags || fields[1].size() != 8 || fields[7].size() != 8)
            continue;
        if (isZeroAddress(fields[1]) && isZeroAddress(fields[7]) && usable(fields[0], *flags))
            return true;
    }
    return false;
}

bool ipv6TableHasDefaultRoute(const QByteArray &table)
{
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10)
            continue;
        const std::optional<quint32> prefix = hexField(fields[1]);
        const std::optional<quint32> flags = hexField(fields[8]);
        if (!prefix || !flags || fields[0].size() != 32)
            continue;
        if (isZeroAddress(fields[0]) && *prefix == 0 && usable(fields[9], *flags))
            return true;
    }
    return false;
}

std::optional<bool> readDefaultRoutes(const RouteTablePaths &paths)
{
    const auto ipv4 = core::readWholeFile(paths.ipv4, kTableCap);
    const auto ipv6 = core::readWholeFile(paths.ipv6, kTableCap);
    if (!ipv4.ok() && !ipv6.ok())
        return std::nullopt;
    // One unreadable table counts as having no route as long as the other was read.
    return (ipv4.ok() && ipv4TableHasDefaultRoute(*ipv4)) || (ipv6.ok() && ipv6TableHasDefaultRoute(*ipv6));
}

} // namespace ai::panel
