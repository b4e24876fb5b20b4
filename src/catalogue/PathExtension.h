#pragma once

// File-name extensions as desktop file systems understand them: the text after the last "." of
// the last path component, where a leading dot marks a hidden file, not an extension
// (".tiff" has none), and trailing slashes are ignored. Thread: pure functions.

#include <QString>
#include <QStringView>
#include <QUrl>

namespace catalogue {

// "lecture.pdf" -> "pdf"; "notes" -> ""; ".profile" -> "".
QString pathExtension(QStringView path);
// "notes.final.pdf" -> "notes.final"; ".tiff" -> ".tiff"; "dir/" -> "dir".
QString deletingPathExtension(QStringView path);

// The extension of a URL's path, lower-cased ("" when it has none).
QString lowerCasePathExtension(const QUrl &url);

} // namespace catalogue
