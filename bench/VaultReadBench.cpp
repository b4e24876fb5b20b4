// A saved connection's API key read back through the keyring vault (one Secret Service lookup per
// read, nothing cached in memory) beside `secret-tool lookup` (libsecret-tools) on the same item.
// Run it inside the private test session so that only a throw-away keyring is used:
//
//   tools/with-test-session.sh build-bench/bench/vault_read_bench [reads]
//
// secret-tool's figure includes starting the process, which ours has no counterpart of; its
// comparison is left out, with the reason, when secret-tool is not installed.

#include "BenchFigures.h"
#include "ai/foundation/KeychainAICredentialVault.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::median;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;

    ai::KeychainAICredentialVault vault;
    const QUuid connection = QUuid::createUuid();
    const QString accountKey = QStringLiteral("local");
    const QString key = QStringLiteral("sk-bench-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto saved = vault.setSecret(key, connection, accountKey);
    if (!saved.ok() || vault.memoryReason()) {
        std::fprintf(stderr, "the keyring refused the key (%s); run inside tools/with-test-session.sh\n",
            qPrintable(vault.memoryReason().value_or(QStringLiteral("no reason given"))));
        return 1;
    }

    std::vector<double> ours;
    for (int read = 0; read < reads; ++read) {
        QElapsedTimer timer;
        timer.start();
        const auto secret = vault.secret(connection, accountKey);
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!secret.ok() || *secret != key) {
            std::fprintf(stderr, "read %d did not give the saved key back\n", read);
            return 1;
        }
    }
    std::printf("KeychainAICredentialVault.secret: median %7.2f ms  (first %.2f ms, best %.2f ms, %d reads)\n",
        median(ours), ours.front(), *std::min_element(ours.begin(), ours.end()), reads);

    const QString secretTool = QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
    int status = 0;
    if (secretTool.isEmpty()) {
        std::printf("secret-tool lookup:               skipped (secret-tool is not installed; it comes with "
                    "libsecret-tools)\n");
    } else {
        const QString item = accountKey + QLatin1Char('/') + connection.toString(QUuid::WithoutBraces).toUpper();
        std::vector<double> theirs;
        for (int read = 0; read < std::min(reads, 20); ++read) {
            QProcess lookup;
            QElapsedTimer timer;
            timer.start();
            lookup.start(secretTool,
                {QStringLiteral("lookup"), QStringLiteral("service"), ai::KeychainAICredentialVault::defaultService(),
                    QStringLiteral("account"), item});
            if (!lookup.waitForFinished(30000) || lookup.exitCode() != 0
                || QString::fromUtf8(lookup.readAllStandardOutput()) != key) {
                std::fprintf(
                    stderr, "secret-tool did not find the item: %s\n", lookup.readAllStandardError().constData());
                status = 1;
                break;
            }
            theirs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        if (!theirs.empty())
            std::printf("secret-tool lookup, same item:    median %7.2f ms  (best %.2f ms, %zu lookups; includes "
                        "starting the process)\n",
                median(theirs), *std::min_element(theirs.begin(), theirs.end()), theirs.size());
    }
    (void)vault.removeSecrets(connection, accountKey);
    return status;
}
