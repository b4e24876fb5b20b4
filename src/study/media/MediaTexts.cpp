/*
 * Supplies the player's and preview's wording through one translation helper, plus a formatter for
 * clock times. Each sentence is looked up when its function is called, so nothing is cached and a
 * translator installed later takes effect on the next call.
 */
#include "MediaTexts.h"

#include <QCoreApplication>

#include <cmath>

namespace study::MediaTexts {

namespace {

// The context string has to match the one in the translation files. Without a matching
// translation, Qt returns the source text.
QString tr(const char *text)
{
    return QCoreApplication::translate("study::MediaTexts", text);
}

} // namespace

QString unsupportedVideo()
{
    return tr("This video can’t be played here. Only a downloaded file or a secure (https) stream can be opened.");
}

QString videoUndecodable()
{
    return tr("This video can’t be played. The file may be damaged or in a format this app can’t decode.");
}

QString videoNetworkFailure()
{
    return tr("The video couldn’t be loaded. Check your connection and try again.");
}

QString videoAccessDenied()
{
    return tr("The video couldn’t be loaded because access to it was refused.");
}

QString videoLoading()
{
    return tr("Loading video…");
}

QString play()
{
    return tr("Play");
}

QString pause()
{
    return tr("Pause");
}

QString playbackSpeed()
{
    return tr("Playback speed");
}

QString playbackPosition()
{
    return tr("Playback position");
}

// Fractions are cut, not rounded: 65.9 becomes 65 and reads "1:05".
QString clockText(double seconds)
{
    // NaN, infinity and negative values read "0:00". The check has to precede the cast, since
    // converting a non-finite double to an integer is undefined.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    const auto total = static_cast<long long>(std::floor(seconds));
    const long long hours = total / 3600;
    // For 3723 seconds, hours are 1, minutes are 62 % 60 = 2 and seconds are 3.
    const long long minutes = (total / 60) % 60;
    const long long secs = total % 60;
    const QString ss = QString::number(secs).rightJustified(2, QLatin1Char('0'));
    // Minutes are padded only after an hour part: 3599 gives "59:59" and 3600 gives "1:00:00".
    if (hours > 0)
        return QString::number(hours) + QLatin1Char(':') + QString::number(minutes).rightJustified(2, QLatin1Char('0'))
            + QLatin1Char(':') + ss;
    return QString::number(minutes) + QLatin1Char(':') + ss;
}

QString openInDefaultApp()
{
    return tr("Open in Default App");
}

QString previewUnavailable()
{
    return tr("No preview is available for this file. You can open it in the default app.");
}

QString textShortened()
{
    return tr("Only the beginning of this file is shown.");
}

QString fileKind()
{
    return tr("Kind");
}

QString fileSize()
{
    return tr("Size");
}

QString fileModified()
{
    return tr("Modified");
}

QString fileName()
{
    return tr("Name");
}

QString fileMissing()
{
    return tr("The downloaded file can’t be read. It may have been moved or deleted.");
}

} // namespace study::MediaTexts
