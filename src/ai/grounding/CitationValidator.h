#pragma once

// CitationValidator: checks the citation markers of a finished answer against the source pack of
// its question. Markers ("[p12]", "[p3-5, note]") that name attached sources stay, in one canonical
// form; tokens that name nothing attached are dropped and counted; each distinct kept marker gives
// one Citation with the pack's reference, rated for whether the sentences that carry it are
// supported by the cited text. Page ranges are narrowed to the pages that were sent: a run of
// consecutive sent pages stays one range, pages apart become tokens of their own, so no citation
// covers a page the model never saw. Bracketed text inside code is code and stays as written, and
// the spacing left by a removed marker is tidied there only.
//
// Also turns citations a provider reports itself into Citations, and reads page tokens.
// Thread: pure functions, any thread (the marker expression is built once, thread-safely).
// Nothing fails: any answer text gives a result, in time linear in the text and the pack.

#include "ai/foundation/NativeCitation.h"
#include "ai/grounding/Citation.h"
#include "ai/grounding/CitationStrength.h"
#include "ai/grounding/SourcePack.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

namespace ai::grounding {

class CitationValidator
{
public:
    enum class Support { Rate, Skip };

    struct Checked
    {
        QString text;
        QList<Citation> citations;
        qint64 removedCount = 0;
    };

    // `pack` may be null: then every marker is removed, one count per marker.
    static Checked validate(const QString &answer, const SourcePack *pack, Support support);

    // `sourceMarkers`: the markers of the documents the request carried, in their order.
    static QList<Citation> nativeCitations(
        const QList<ai::NativeCitation> &native, const SourcePack *pack, const QStringList &sourceMarkers);

    // The pages of a page token, smaller first ("p9-4" gives 4 to 9); nothing for other tokens.
    static std::optional<std::pair<qint64, qint64>> parsePageToken(QStringView token);

    static CitationStrength supportStrength(const QString &marker, const QString &checkedText, const SourcePack &pack);
    static QStringList claimSentences(const QString &marker, const QString &text);
    static QStringList numbers(QStringView text);
    // Runs of blanks become one space and spaces before . , ; : go, outside code.
    static QString tidyText(const QString &text);

    // How many stretches of consecutive sent pages one range token keeps at most; the rest of a
    // range scattered that widely is dropped, so a short answer cannot grow without bound.
    static constexpr qsizetype maxRunsPerRange = 16;
};

} // namespace ai::grounding
