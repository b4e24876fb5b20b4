/*
 * Cuts trailing slashes, then finds the extension's dot in one shared helper, so reading an
 * extension and removing it agree on where it starts.
 */
#include "PathExtension.h"

namespace catalogue {

namespace {

QStringView withoutTrailingSlashes(QStringView path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Position of the "." that starts the extension, or -1.
qsizetype extensionDot(QStringView path)
{
    const qsizetype componentStart = path.lastIndexOf(u'/') + 1;
    const QStringView component = path.mid(componentStart);
    // Otherwise the second dot would pass the test below and deletingPathExtension would turn ".."
    // into ".".
    if (component == u"..")
        return -1;
    const qsizetype dot = path.lastIndexOf(u'.');
    // In "a/b.c/notes" the last dot is at 3 and the component starts at 6, so that dot belongs to
    // a folder.
    if (dot <= componentStart)
        return -1;
    return dot;
}

} // namespace

QString pathExtension(QStringView path)
{
    path = withoutTrailingSlashes(path);
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? QString() : path.mid(dot + 1).toString();
}

QString deletingPathExtension(QStringView path)
{
    path = withoutTrailingSlashes(path);
    const qsizetype dot = extensionDot(path);
    return (dot < 0 ? path : path.left(dot)).toString();
}

QString lowerCasePathExtension(const QUrl &url)
{
    return pathExtension(url.path()).toLower();
}

} // namespace catalogue
