#pragma once

// Every text of the summary plan sheet, in one place. Each is looked up by its English wording
// ("ai::summaries::views" context) before its numbers and names are filled in; names are filled
// in order and never read as placeholders themselves, so a connection called "%@" stays as it is.
// Thread: GUI thread (the app's translators). Pure functions.

#include <QString>

namespace ai::summaries::plansheet {

QString title(); // "Summarise deck"
QString cancel();
QString start();
QString agreeAndStart();
QString style();
QString fromPage(qint64 page); // "From page 3"
QString toPage(qint64 page);
QString rangeFooter();
QString planHeader();
QString readingOnDevice(); // "Reading the pages on this device…"
QString preparePlan();
// "The pages you selected are sent to Name at host, using your own account there. …"
QString consent(const QString &name, const QString &host);
QString unreadable(qint64 count); // "3 pages have no readable text and this model cannot see images."
QString readThemOnDevice();
QString readingPage(qint64 page, qint64 k, qint64 n); // "Reading page 7 (2 of 5)…"
QString skipThem();

QString largeJobTitle();
QString startAnyway();
// "N requests and ≈ 12.3k input tokens on Name. Your provider will charge for this."
QString largeJobMessage(qint64 requests, const QString &inputTokens, const QString &name);

// The estimate block, line by line.
QString pagesAndRequests(qint64 pages, qint64 requests); // "12 pages · 3 requests"
QString tokenLine(const QString &inputTokens, const QString &outputTokens, const QString &model);
QString costLine(double dollars); // "≈ $0.013 estimated — your provider's bill is authoritative"
QString sentTo(const QString &name, const QString &host); // "Sent to Name (host)."

} // namespace ai::summaries::plansheet
