// plainTextFromHTML on any text: it must return (no crash, no hang) and its result must keep the
// white-space promises: no leading or trailing white space, never more than one empty line, and
// never longer than the input.

#include "FuzzInput.h"
#include "catalogue/HtmlText.h"
#include "core/Graphemes.h"

#include <QList>

#include <cstdio>
#include <cstdlib>

namespace {

bool isWhiteSpaceScalar(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// A cluster made only of white space. (A cluster may begin with a space and carry a combining
// mark after it, which makes it visible.)
bool isBlankCluster(QStringView cluster)
{
    const QList<uint> scalars = cluster.toUcs4();
    for (const uint scalar : scalars) {
        if (!isWhiteSpaceScalar(char32_t(scalar)))
            return false;
    }
    return true;
}

[[noreturn]] void violated(const char *what, const QString &input, const QString &output)
{
    std::fprintf(stderr, "invariant violated: %s\ninput:  %s\noutput: %s\n", what, qPrintable(input.toHtmlEscaped()),
        qPrintable(output.toHtmlEscaped()));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = fuzzText(data, size);
    const QString output = catalogue::plainTextFromHTML(input);
    if (output.isEmpty())
        return 0;
    if (output.size() > input.size())
        violated("longer than the input", input, output);
    if (isWhiteSpaceScalar(core::firstScalar(output)))
        violated("leading white space", input, output);
    if (output.endsWith(QLatin1Char('\n')))
        violated("trailing line feed", input, output);
    const core::GraphemeWalker clusters(output);
    if (isBlankCluster(clusters.at(clusters.count() - 1)))
        violated("trailing white space", input, output);
    if (output.contains(QLatin1String("\n\n\n")))
        violated("three line feeds in a row", input, output);
    return 0;
}
