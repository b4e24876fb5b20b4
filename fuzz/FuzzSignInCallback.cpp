// The sign-in callback parser on any address: it must return, and a code it gives is never empty
// and comes only with the expected state.

#include "FuzzInput.h"
#include "account/AuthorizationCallback.h"

#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString state = QStringLiteral("expected-state");
    const QString input = fuzzText(data, size);
    const QUrl callback(input);
    const auto code = account::authorizationCodeFromCallback(callback, state);
    if (!code)
        return 0;
    if (code->isEmpty()) {
        std::fprintf(stderr, "an empty code: %s\n", qPrintable(input));
        std::abort();
    }
    if (QUrlQuery(callback).allQueryItemValues(QStringLiteral("state"), QUrl::FullyEncoded) != QStringList {state}) {
        std::fprintf(stderr, "a code without the expected state: %s\n", qPrintable(input));
        std::abort();
    }
    return 0;
}
