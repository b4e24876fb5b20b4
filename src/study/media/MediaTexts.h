#pragma once

// The sentences of the video player and the quick-look preview, kept in one place. Engine texts
// are never shown: they can carry a pre-signed address.

#include <QString>

namespace study::MediaTexts {

QString unsupportedVideo();
QString videoUndecodable();
QString videoNetworkFailure();
QString videoAccessDenied();
QString videoLoading();
QString play();
QString pause();
QString playbackSpeed();
QString playbackPosition();
// "1:05 / 12:00" style clock texts ("1:02:03" from an hour on).
QString clockText(double seconds);

QString openInDefaultApp();
QString previewUnavailable();
QString textShortened();
QString fileKind();
QString fileSize();
QString fileModified();
QString fileName();
QString fileMissing();

} // namespace study::MediaTexts
