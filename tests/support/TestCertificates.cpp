/*
 * Makes the test certificates by running a shell script in a temporary folder, then loads the
 * authority from the file it wrote. The static in instance() runs the constructor once, and
 * threads that call meanwhile wait for it. Every failed step goes to giveUp(), which aborts, so
 * callers never see a half-made set.
 */
#include "support/TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace test {

namespace {

[[noreturn]] void giveUp(const QString &why)
{
    std::fprintf(stderr, "Test certificates: %s\n", qPrintable(why));
    std::abort();
}

} // namespace

const TestCertificates &TestCertificates::instance()
{
    static const TestCertificates certificates;
    return certificates;
}

TestCertificates::TestCertificates()
{
    // Lives until the process ends; the folder goes with it.
    static QTemporaryDir directory;
    if (!directory.isValid())
        giveUp(QStringLiteral("no temporary folder: ") + directory.errorString());
    m_directory = directory.path();

    QProcess script;
    // Merged, so the readAll() in the failure message also holds what the script wrote to stderr.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/sh"), {QStringLiteral(VARNEL_MAKE_TEST_CA_SCRIPT), m_directory});
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        giveUp(QStringLiteral("make-test-ca.sh failed: ") + QString::fromLocal8Bit(script.readAll()));

    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(authorityPath());
    if (authorities.size() != 1 || authorities.front().isNull())
        giveUp(QStringLiteral("cannot read ") + authorityPath());
    m_authority = authorities.front();
}

} // namespace test
