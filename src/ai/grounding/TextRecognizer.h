#pragma once

// TextRecognizer: reads the text of a page picture on this device with Tesseract, for pages whose
// text layer holds little or nothing. recognizeText takes the bytes of an encoded image (a page as
// SourceExtractor::pageJPEG renders it) and gives the recognised lines in reading order, joined by
// line feeds with none at the end; nothing for data that is not a decodable image, a picture too
// large to decode, a page where nothing is recognised, a recognition that fails or runs past the
// time limit. It never reports an error; the calling screen decides what to tell the learner.
//
// Thread: recognizeText may be awaited on any thread with an event loop and resumes there; the
// decoding and the recognition run on a small pool of their own (one Tesseract engine per worker
// thread, loaded on its first page and kept while the thread lives), never on the awaiting thread.
// Several calls may run at once. recognizeNow, languagesPresent: any thread, blocking.
//
// Cancellation: the caller has none. A page that has started is read to its end (or to the time
// limit) even when the caller no longer waits; quitting the application (DetachedTasks' quit token)
// stops it at its next word, and it then gives nothing.

#include "core/CancelToken.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace ai::grounding {

class TextRecognizer
{
public:
    struct Settings
    {
        // Tesseract's names, first preferred; those missing on this machine are left out.
        QStringList languages = defaultLanguages();
        // The folder of the ".traineddata" files; empty: Tesseract's own default.
        QString dataPath;
        // One page's limit; a page still being read then gives nothing. recognizeText waits at most
        // this long plus preparationAllowance (decoding, loading the languages on a worker's first
        // page), since a page of speckle can keep the layout analysis busy past the limit.
        std::chrono::milliseconds timeLimit = defaultTimeLimit;
    };

    static constexpr std::chrono::milliseconds defaultTimeLimit {30000};
    static constexpr std::chrono::milliseconds preparationAllowance {15000};
    // Larger pictures are refused from their header, before any pixel is decoded.
    static constexpr int maximumSide = 10000;
    static constexpr qint64 maximumPixels = 40'000'000;

    // English, Simplified Chinese, German, French.
    static QStringList defaultLanguages();

    static QCoro::Task<std::optional<QString>> recognizeText(QByteArray imageData);
    static QCoro::Task<std::optional<QString>> recognizeText(QByteArray imageData, Settings settings);

    // The same on the calling thread; `stop` ends a page at its next word (it then gives nothing).
    static std::optional<QString> recognizeNow(QByteArray imageData, Settings settings, core::CancelToken stop);

    // Waits until no page is being read (pages the callers no longer wait for included); false when
    // one still is after `timeout`.
    static bool waitForPages(std::chrono::milliseconds timeout);
    // The languages of `settings` that load on this machine, in the order given (loads them).
    static QStringList languagesPresent(const Settings &settings);
};

} // namespace ai::grounding
