#pragma once

// readPageOnDevice: reads one page (1-based) of the study's open PDF with this device's text
// recognition, for the "Read page n on this device (OCR)" source. The page is drawn from its media
// box with its longer side 2200 pixels, on white, encoded as JPEG at quality 80, then 65, 50 and 35,
// the first within 4,000,000 bytes (SourceExtractor::pageJPEG, off the GUI thread), and read by
// TextRecognizer. Text that comes back is kept as the page's extract by the deck's extractor, when
// the study still has the extractor of the document the page was drawn from, so that attaching the
// page afterwards sends it.
//
// Outcome: Read with the text; Skipped, which the learner is not told about, without a study or
// document, for a page the document does not have, an empty page box or no encoding within the
// limit; NothingRecognised when recognition gave no text (the panel shows noTextOnPage).
//
// Thread: GUI thread; resumes there. Several reads may run at once, each for its own page.
// Cancels: nothing; a read whose study went meanwhile keeps nothing.

#include <QCoroTask>
#include <QPointer>
#include <QString>

namespace study {
class AIStudyContext;
}

namespace ai::panel {

struct PageReading
{
    enum class Outcome { Read, Skipped, NothingRecognised };

    Outcome outcome = Outcome::Skipped;
    QString text; // Read only

    friend bool operator==(const PageReading &, const PageReading &) = default;
};

inline constexpr double pageReadingLongSide = 2200;
inline constexpr qint64 pageReadingMaxBytes = 4'000'000;

QCoro::Task<PageReading> readPageOnDevice(QPointer<study::AIStudyContext> study, int page);

} // namespace ai::panel
