// The app's --trust-authority option: the authorities of a PEM file, nothing without the option, a
// clear sentence for every file that cannot serve.

#include "app/TrustAuthorityOption.h"

#include "support/TestCertificates.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using app::trustedAuthoritiesFromArguments;

namespace {

// Checks how a program's argument list becomes a list of trusted authorities, or an error text
// when the named file cannot serve. withProgram puts a program name in front, as in a real
// argument list, so the option is never the first entry. Both tests take their certificates from
// one shared instance; the failing cases sit in a table of arguments and expected text, so a new
// case is a new row.
QStringList withProgram(QStringList arguments)
{
    arguments.prepend(QStringLiteral("varnel"));
    return arguments;
}

} // namespace

TEST(TrustAuthorityOption, ReadsTheAuthoritiesOfTheNamedFileInBothSpellings)
{
    const test::TestCertificates &certificates = test::TestCertificates::instance();
    for (const QStringList &arguments :
        {withProgram({QStringLiteral("--trust-authority"), certificates.authorityPath()}),
            withProgram({QStringLiteral("--trust-authority=") + certificates.authorityPath()})}) {
        const auto read = trustedAuthoritiesFromArguments(arguments);
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read.value(), certificates.authorities());
    }
    // An argument that is not the option is no error: the result is ok and holds an empty list.
    const auto none = trustedAuthoritiesFromArguments(withProgram({QStringLiteral("example.varnel.study:/cb")}));
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().isEmpty());
}

TEST(TrustAuthorityOption, RefusesAMissingValueAnUnreadableFileAndFilesWithoutAnAuthority)
{
    QTemporaryDir folder;
    const QString empty = folder.filePath(QStringLiteral("empty.pem"));
    // Opening for writing creates the file with no bytes in it; the temporary QFile closes it
    // again at the end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    const test::TestCertificates &certificates = test::TestCertificates::instance();
    const struct
    {
        QStringList arguments;
        // Holds the start of the message. Texts ending in a colon are followed by a detail that
        // the test leaves open, so the check below uses startsWith and not equality.
        QString error;
    } cases[] = {
        {withProgram({QStringLiteral("--trust-authority")}),
            QStringLiteral("--trust-authority needs the file of a certificate authority")},
        {withProgram({QStringLiteral("--trust-authority"), empty}),
            QStringLiteral("the authority file %1 holds no PEM certificate").arg(empty)},
        {withProgram({QStringLiteral("--trust-authority"), certificates.serverCertificatePath()}),
            QStringLiteral("the authority file %1 holds a certificate that is not an authority's: ")
                .arg(certificates.serverCertificatePath())},
        {withProgram({QStringLiteral("--trust-authority"), folder.filePath(QStringLiteral("missing.pem"))}),
            QStringLiteral("cannot read the authority file %1: ").arg(folder.filePath(QStringLiteral("missing.pem")))},
    };
    for (const auto &c : cases) {
        const auto read = trustedAuthoritiesFromArguments(c.arguments);
        ASSERT_FALSE(read.ok()) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(read.error().startsWith(c.error)) << read.error().toStdString();
    }
}
