// AI answer text and note text on any input: the block parser, the formula finder, the inline
// Markdown (md4c) with formulas, readable citations, and the note formula rendering with its offset
// maps. Nothing may crash or hang, the finder's segments must give back the text exactly, and note
// text must come back exactly from what is displayed.

#include "FuzzInput.h"
#include "citations/ReadableCitations.h"
#include "rendering/AIMarkdown.h"
#include "rendering/AIMath.h"
#include "rendering/AIMathRenderer.h"
#include "rendering/MathRichText.h"
#include "rendering/NoteFormulaScan.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace rendering;

[[noreturn]] void violatedAnswer(const char *what, const QString &input)
{
    std::fprintf(stderr, "invariant violated: %s\ninput: %s\n", what, qPrintable(input.toHtmlEscaped()));
    std::abort();
}

QFont answerFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    return font;
}

} // namespace

// Qt's per-thread font caches are never freed before the leak check at exit (as in the typesetter
// target); the unit tests check leaks with the application torn down.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = fuzzText(data, size);
    static const QFont font = answerFont();

    QString rebuilt;
    for (const AIMath::Segment &segment : AIMath::segments(input))
        rebuilt += segment.kind == AIMath::Segment::Kind::Text ? segment.text : segment.delimited;
    if (rebuilt != input)
        violatedAnswer("the formula finder's segments do not give the text back", input);

    const AIMath::Style style {font, Qt::black, AIMath::Appearance::Light, 1};
    for (const AIMarkdown::Block &block : AIMarkdown::parse(input)) {
        const QString readable = citations::readableCitations(block.text);
        if (block.kind == AIMarkdown::Block::Kind::Math)
            AIMath::renderDisplay(AIMath::wrappedDisplay(block.text), style);
        else
            AIMath::renderInline(readable, style);
        for (const QStringList &row : block.rows)
            for (const QString &cell : row)
                AIMath::renderInline(cell, style);
    }

    const MathRichText::Style noteStyle {font, Qt::black, Qt::blue, 1};
    for (const std::optional<MathRichText::Selection> &caret :
        {std::optional<MathRichText::Selection>(), std::optional(MathRichText::Selection {input.size() / 2, 0})}) {
        const MathRichText::Rendered rendered = MathRichText::attributedText(input, caret, noteStyle);
        if (MathRichText::sourceText(rendered.text) != input)
            violatedAnswer("note text does not come back from its display", input);
        qsizetype previous = 0;
        for (qsizetype d = 0; d <= rendered.text.length(); ++d) {
            const qsizetype s = MathRichText::sourceOffset(d, rendered.segments);
            if (s < previous || s > input.size())
                violatedAnswer("source offsets out of order", input);
            previous = s;
        }
    }
    return 0;
}
