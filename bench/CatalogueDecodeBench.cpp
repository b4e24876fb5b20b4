// How fast a catalogue page turns from bytes into Lernit records: JSON parsing, the field readers,
// the HTML-to-plain-text conversion of title, summary and description, and the search folding.
// A page holds 50 Lernits with realistic HTML descriptions (paragraphs, lists, entities; 1-2 KB).

#include "catalogue/HtmlText.h"
#include "catalogue/Lernit.h"
#include "core/JsonRead.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// Measures two stretches of the same work with Google Benchmark: a whole page from JSON bytes to
// records, and the HTML conversion of a single description on its own. Both take their HTML from
// description() and build their input before the timed loop, so only the decoding is measured. The
// page is made entirely in memory, with no file or server involved.
constexpr int lernitsPerPage = 50;

// The text depends only on n, so every run decodes the same bytes.
QByteArray description(int n)
{
    QByteArray html = "<p>In this Lernit we look at <strong>regression&nbsp;models</strong> for data set "
        + QByteArray::number(n)
        + ": what they assume, how to fit them &amp; how to read the results. We start from the mean "
          "&mdash; the simplest model &mdash; and add one predictor at a time.</p>\n"
          "<h2>You will learn</h2>\n<ul>\n"
          "  <li>to fit a line with <code>lm()</code> and read its coefficients &amp; residuals</li>\n"
          "  <li>why &ldquo;significant&rdquo; is not &lsquo;important&rsquo; (p&nbsp;&lt;&nbsp;0.05)</li>\n"
          "  <li>the role of &sigma;&sup2;, R&sup2; &amp; the standard error &plusmn; 2&times;SE</li>\n"
          "  <li>to check assumptions with plots &rarr; residuals vs. fitted values</li>\n</ul>\n"
          "<p>Prerequisites: <a href=\"https://varnel.example/course/3/intro\">Intro to R</a> and basic "
          "statistics (Caf&eacute; Statistik, Teil&nbsp;1). Estimated time: 45&ndash;60 minutes.</p>\n";
    // Adds one to three sections so that lengths vary within a page: n = 0 gives one, n = 2 gives
    // three, n = 3 one again. They bring in decimal and hexadecimal character references beside
    // the named entities above.
    for (int i = 0; i < 1 + n % 3; ++i) {
        html += "<p>Section " + QByteArray::number(i + 1)
            + " works through a worked example step by step&hellip; &#8220;Always plot your data "
              "first&#8221;, as the saying goes.<br/>Then compare the models&#x2014;and keep the simpler one "
              "when the difference is small.</p>\n";
    }
    return html;
}

QByteArray cataloguePage()
{
    QJsonArray lernits;
    for (int n = 0; n < lernitsPerPage; ++n) {
        QJsonObject lernit;
        lernit.insert(u"id", 1000 + n);
        // The title carries a tag and entities too, so the conversion has work to do on short
        // fields as well.
        lernit.insert(u"title",
            QString::fromUtf8("Regression models, part " + QByteArray::number(n) + " &ndash; <em>fit &amp; read</em>"));
        lernit.insert(
            u"summary", QStringLiteral("<p>From the mean to multiple predictors, with R &amp; a little theory.</p>"));
        lernit.insert(u"description", QString::fromUtf8(description(n)));
        lernit.insert(u"image", QStringLiteral("covers/%1.png").arg(n));
        lernit.insert(u"image_url", QStringLiteral("https://cdn.varnel.example/covers/%1.png").arg(n));
        lernit.insert(u"is_lernit", true);
        lernit.insert(u"instructor_name", QStringLiteral(" Dr. Ana Lima "));
        lernit.insert(u"web_url", QStringLiteral("https://varnel.example/course/%1/regression").arg(1000 + n));
        // The two link lists have different shapes: plain strings here, objects with a "url" key
        // in the next one.
        lernit.insert(u"quiz_urls", QJsonArray {QStringLiteral("https://quiz.varnel.example/q/%1").arg(n)});
        lernit.insert(
            u"brevix_urls", QJsonArray {QJsonObject {{"url", QStringLiteral("https://brevix.example/b/%1").arg(n)}}});
        lernits.append(lernit);
    }
    QJsonObject page;
    page.insert(u"data", lernits);
    // Agrees with the rows, as 8 pages of 50 make 400. The benchmark reads only "data", so this
    // part costs parsing time but no field reading.
    page.insert(
        u"meta", QJsonObject {{"current_page", 1}, {"last_page", 8}, {"per_page", lernitsPerPage}, {"total", 400}});
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

void decodeCataloguePage(benchmark::State &state)
{
    const QByteArray bytes = cataloguePage();
    for (auto _ : state) {
        // The parsed page and the records live inside the loop body, so freeing them is part of
        // each iteration's time.
        core::json::Read<QJsonObject> page = core::json::parseObject(bytes);
        if (!page) {
            // SkipWithError only marks the run as failed; the function must leave the loop itself.
            state.SkipWithError("page does not parse");
            return;
        }
        core::json::Read<QList<catalogue::Lernit>> lernits
            = core::json::readArray<catalogue::Lernit>(page->value(u"data").toArray(), &catalogue::Lernit::fromJson);
        // Checks the count as well, since a page that lost rows would look faster than it is.
        if (!lernits || lernits->size() != lernitsPerPage) {
            state.SkipWithError("page does not read");
            return;
        }
        // Uses the result, so that the compiler cannot drop the decoding as dead work.
        benchmark::DoNotOptimize(lernits->constFirst().searchIndex().data());
    }
    // Totals over all iterations, from which the library derives records and bytes per second.
    state.SetItemsProcessed(state.iterations() * lernitsPerPage);
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["page_bytes"] = double(bytes.size());
}
BENCHMARK(decodeCataloguePage)->Unit(benchmark::kMillisecond);

void plainTextOfDescription(benchmark::State &state)
{
    // With n = 2 the description has three sections, the longest form.
    const QString html = QString::fromUtf8(description(2));
    for (auto _ : state) {
        const QString text = catalogue::plainTextFromHTML(html);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
    // Counts UTF-16 units at two bytes each, while the page benchmark counts UTF-8 JSON bytes, so
    // the two byte rates are not directly comparable.
    state.SetBytesProcessed(state.iterations() * html.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(plainTextOfDescription)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
