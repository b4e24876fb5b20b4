// The reachability monitor: the default-route reading on tables recorded from real machines, the
// monitor over route files that change under it, and Qt's network information backend where one
// loads here.

#include "ai/panel/AIReachability.h"
#include "ai/panel/DefaultRoutes.h"
#include "support/MissingPeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using ai::panel::AIReachability;

namespace {

const QByteArray kIpv4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

struct RouteCase
{
    const char *name;
    QByteArray ipv4;
    QByteArray ipv6;
    bool ipv4Default;
    bool ipv6Default;
};

// Tables as the kernel writes them (a laptop on Wi-Fi, a container, a VPN, a machine gone offline).
const RouteCase kRouteCases[] = {
    {"wired gateway",
        kIpv4Header
            + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
              "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
        "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000002 00000000 00000001     eth0\n",
        true, false},
    {"IPv6 only", kIpv4Header,
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fd000000000000000000000000000001 00000400 00000003 00000000 00000003     eth0\n",
        false, true},
    {"only the local network", kIpv4Header + "wlan0\t0000A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n",
        "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 00000100 00000001 00000000 00000001    wlan0\n",
        false, false},
    // The kernel's own unreachable default on the loopback interface, with the reject flag.
    {"reject route on loopback", kIpv4Header,
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n",
        false, false},
    {"default route that is down", kIpv4Header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "",
        false, false},
    {"blackhole default", kIpv4Header + "*\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n", "", false, false},
    // A VPN's two halves cover everything without a default route; a /1 mask is not a default.
    {"VPN split halves",
        kIpv4Header
            + "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000080\t0\t0\t0\n"
              "tun0\t00000080\t00000000\t0001\t0\t0\t0\t00000080\t0\t0\t0\n",
        "", false, false},
    {"header only, blank lines, garbage", kIpv4Header + "\n\nnot a route\n\t\t\n", "garbage\n\n", false, false},
    {"empty", "", "", false, false},
};

class RouteTables : public testing::TestWithParam<RouteCase>
{
};

TEST_P(RouteTables, FindOnlyUsableDefaultRoutes)
{
    const RouteCase &c = GetParam();
    EXPECT_EQ(ai::panel::ipv4TableHasDefaultRoute(c.ipv4), c.ipv4Default) << c.name;
    EXPECT_EQ(ai::panel::ipv6TableHasDefaultRoute(c.ipv6), c.ipv6Default) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Recorded, RouteTables, testing::ValuesIn(kRouteCases),
    [](const testing::TestParamInfo<RouteCase> &info) { return "case" + std::to_string(info.index); });

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

TEST(DefaultRoutes, EitherTableWithARouteIsEnoughAndUnreadableTablesSayNothing)
{
    QTemporaryDir folder;
    const ai::panel::RouteTablePaths paths {
        folder.filePath(QStringLiteral("route")), folder.filePath(QStringLiteral("ipv6_route"))};
    EXPECT_EQ(ai::panel::readDefaultRoutes(paths), std::nullopt) << "neither file exists";

    writeFile(paths.ipv4, kRouteCases[2].ipv4);
    EXPECT_EQ(ai::panel::readDefaultRoutes(paths), false) << "one readable table without a default route";
    writeFile(paths.ipv6, kRouteCases[1].ipv6);
    EXPECT_EQ(ai::panel::readDefaultRoutes(paths), true) << "the IPv6 default route counts";

    // A folder, and a link, are not tables.
    QFile::remove(paths.ipv6);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("ipv6_route")));
    QFile::remove(paths.ipv4);
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("elsewhere")), paths.ipv4));
    writeFile(folder.filePath(QStringLiteral("elsewhere")), kRouteCases[0].ipv4);
    EXPECT_EQ(ai::panel::readDefaultRoutes(paths), std::nullopt);
}

TEST(DefaultRoutes, ThisMachinesOwnTablesRead)
{
    // procfs reports a size of 0: the reader must read to the end all the same.
    const auto routes = ai::panel::readDefaultRoutes({});
    if (!QFile::exists(QStringLiteral("/proc/net/route")))
        GTEST_SKIP() << "no procfs here";
    EXPECT_TRUE(routes.has_value());
}

// The tables of a network namespace of its own, which has no route at all, as the kernel writes
// them: what this computer would read with every interface gone.
TEST(DefaultRoutes, AnEmptyNetworkNamespaceHasNoDefaultRoute)
{
    const auto tableIn = [](const QString &file) -> std::optional<QByteArray> {
        QProcess process;
        process.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("cat"), file});
        if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return process.readAllStandardOutput();
    };
    const std::optional<QByteArray> ipv4 = tableIn(QStringLiteral("/proc/net/route"));
    if (!ipv4)
        GTEST_SKIP() << "this account may not make a network namespace (unshare -n)";
    // With no interface up the kernel writes not even the header.
    EXPECT_FALSE(ipv4->contains("00000000\t")) << ipv4->constData();
    EXPECT_FALSE(ai::panel::ipv4TableHasDefaultRoute(*ipv4));
    if (const std::optional<QByteArray> ipv6 = tableIn(QStringLiteral("/proc/net/ipv6_route")))
        EXPECT_FALSE(ai::panel::ipv6TableHasDefaultRoute(*ipv6));
}

TEST(AIReachability, RouteTablesDriveTheStateAndEveryReportIsAnnounced)
{
    QTemporaryDir folder;
    AIReachability::Options options;
    options.source = AIReachability::Source::RouteTables;
    options.routeTables = {folder.filePath(QStringLiteral("route")), folder.filePath(QStringLiteral("ipv6_route"))};
    options.pollInterval = std::chrono::milliseconds(20);
    writeFile(options.routeTables.ipv4, kRouteCases[2].ipv4);

    AIReachability reachability(options);
    QSignalSpy reports(&reachability, &AIReachability::reported);
    QSignalSpy changes(&reachability, &AIReachability::isOnlineChanged);
    EXPECT_TRUE(reachability.isOnline()) << "online until the first report";
    EXPECT_TRUE(reachability.backendName().isEmpty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !reachability.isOnline(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() >= 3; }, 5000));
    EXPECT_EQ(changes.size(), 1) << "repeated reports announce no change";
    for (const QList<QVariant> &report : reports)
        EXPECT_FALSE(report.at(0).toBool());

    writeFile(options.routeTables.ipv4, kRouteCases[0].ipv4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reachability.isOnline(); }, 5000));
    EXPECT_EQ(changes.size(), 2);
    EXPECT_TRUE(changes.last().at(0).toBool());

    // Tables that can no longer be read say nothing: online.
    writeFile(options.routeTables.ipv4, kRouteCases[2].ipv4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reachability.isOnline(); }, 5000));
    QFile::remove(options.routeTables.ipv4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reachability.isOnline(); }, 5000));
}

TEST(AIReachability, BackendReadingsMapToOnlineAndOffline)
{
    using R = QNetworkInformation::Reachability;
    EXPECT_FALSE(AIReachability::isOnline(R::Disconnected));
    EXPECT_FALSE(AIReachability::isOnline(R::Local));
    EXPECT_TRUE(AIReachability::isOnline(R::Site));
    EXPECT_TRUE(AIReachability::isOnline(R::Online));
    EXPECT_TRUE(AIReachability::isOnline(R::Unknown));
}

TEST(AIReachability, TheSystemBackendLoadsAndReports)
{
    AIReachability &reachability = AIReachability::shared();
    EXPECT_EQ(&reachability, &AIReachability::shared());
    if (reachability.backendName().isEmpty())
        VARNEL_MISSING_PEER("no network information backend of Qt loads here (NetworkManager or GLib)");
    QNetworkInformation *information = QNetworkInformation::instance();
    ASSERT_NE(information, nullptr);
    RecordProperty("backend", reachability.backendName().toStdString());
    // A backend that already knows the state reports it from the event loop.
    QTest::qWait(50);
    EXPECT_EQ(reachability.isOnline(), AIReachability::isOnline(information->reachability()))
        << reachability.backendName().toStdString();
}

} // namespace
