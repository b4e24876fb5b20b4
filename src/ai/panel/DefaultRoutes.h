#pragma once

// Whether the kernel's routing tables hold a usable default route, read from the procfs tables
// (net/route for IPv4, net/ipv6_route for IPv6). A default route that is up, not a reject
// (unreachable, prohibit, blackhole) route and not on the loopback interface means a way out
// exists; a machine without one cannot reach any remote host.
//
// Thread: any. Pure functions over the tables' text, plus one reader that touches only the two
// files it is given (small, capped reads).

#include <QByteArray>
#include <QString>

#include <optional>

namespace ai::panel {

// A table of the IPv4 form: a header line, then "Iface Destination Gateway Flags RefCnt Use
// Metric Mask …" per route, addresses in hexadecimal. Lines that do not parse are passed over.
bool ipv4TableHasDefaultRoute(const QByteArray &table);
// A table of the IPv6 form: per route "destination prefix source prefix next-hop metric refcnt
// use flags iface", without a header.
bool ipv6TableHasDefaultRoute(const QByteArray &table);

struct RouteTablePaths
{
    QString ipv4 = QStringLiteral("/proc/net/route");
    QString ipv6 = QStringLiteral("/proc/net/ipv6_route");
};

// True when a readable table has a default route, false when at least one table was read and
// none has one, none when neither could be read (the caller then cannot tell).
std::optional<bool> readDefaultRoutes(const RouteTablePaths &paths);

} // namespace ai::panel
