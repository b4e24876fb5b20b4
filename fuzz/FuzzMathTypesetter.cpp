// MathTypesetter on any text, inline and display: it must return (no crash, no hang, no stack
// overflow from deep nesting), every image must stay within the size caps, and the result must
// measure and draw.

#include "FuzzInput.h"
#include "rendering/MathTypesetter.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace rendering;
using namespace rendering::MathTypesetter;

[[noreturn]] void violated(const char *what, const QString &input)
{
    std::fprintf(stderr, "invariant violated: %s\ninput: %s\n", what, qPrintable(input.toHtmlEscaped()));
    std::abort();
}

QFont fuzzFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("STIXGeneral")});
    font.setPointSizeF(17);
    return font;
}

} // namespace

// Qt keeps the FreeType faces and font engines it loads in per-thread caches that are never freed
// before the leak check at exit, so leaks are not checked here; the typesetter's unit tests check
// them with the application torn down.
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
    static const QFont font = fuzzFont();
    for (const MathStyle style : {MathStyle::Inline, MathStyle::Display}) {
        Parser parser = Parser::forFormula(input, font, Qt::black, style);
        const MathString result = typeset(parser);
        if (!input.trimmed().isEmpty() && result.isEmpty() && !input.contains(QLatin1Char('\\'))
            && !input.contains(QLatin1Char('{')) && !input.contains(QLatin1Char('&'))
            && !input.contains(QLatin1Char('^')) && !input.contains(QLatin1Char('_')))
            violated("plain characters typeset to nothing", input);
        for (const MathRun &run : result.runs()) {
            if (run.isImage()
                && (run.image.isNull() || run.imageSize.width() > kMaxImageSide
                    || run.imageSize.height() > kMaxImageSide))
                violated("an image beyond the caps", input);
        }
        const Typeset box = measure(result);
        if (box.size.width() < 0 || box.size.height() < 0)
            violated("negative size", input);
        QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        box.draw(painter, QPointF(0, 0));
    }
    return 0;
}
