// The catalogue's pages in batches and the course pages one after another.

#include "LernitAPIRequests.h"
#include "core/OffThread.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace catalogue::detail {

using core::CancelToken;
using core::fail;

namespace {

// One catalogue page after the first: its records, or none when it failed for a reason that does
// not end the whole fetch.
struct PageFetchOutcome
{
    qint64 page = 0;
    std::optional<QList<Lernit>> lernits;
    qsizetype droppedRows = 0;
};

template <class Row> qint64 heldBytes(const QList<Row> &rows)
{
    qint64 bytes = 0;
    for (const Row &row : rows)
        bytes += row.heldBytes();
    return bytes;
}

// What ends a batch early, shared by its pages: the first page that fails this way cancels the
// others, and its error (not theirs, which are cancellations it caused) is the batch's.
using BatchFailure = std::shared_ptr<std::optional<LernitAPIFailure>>;

Outcome<PageFetchOutcome> fetchPageOutcome(ClientState state, qint64 page, CancelToken batch, BatchFailure batchFailure)
{
    auto result = co_await withRetry(state, page, batch);
    if (result) {
        const qsizetype dropped = result->droppedRows;
        co_return PageFetchOutcome {page, std::move(result)->data, dropped};
    }
    LernitAPIFailure failure = std::move(result).error();
    if (countsAsCancellation(failure, batch))
        failure = LernitAPIFailure::cancelled();
    else if (failure.rateLimitResponse())
        failure = LernitAPIError::rateLimited();
    else
        co_return PageFetchOutcome {page, std::nullopt};
    if (!*batchFailure)
        *batchFailure = failure;
    batch.cancel();
    co_return fail(std::move(failure));
}

// Pages first..last at the same time; returns once every one of them has finished.
Outcome<std::vector<PageFetchOutcome>> fetchBatch(ClientState state, qint64 first, qint64 last, CancelToken cancel)
{
    const CancelToken batch = cancel.child();
    const BatchFailure batchFailure = std::make_shared<std::optional<LernitAPIFailure>>();
    std::vector<Outcome<PageFetchOutcome>> running;
    for (qint64 page = first; page <= last; ++page)
        running.push_back(fetchPageOutcome(state, page, batch, batchFailure));

    std::vector<PageFetchOutcome> outcomes;
    for (Outcome<PageFetchOutcome> &task : running) {
        auto outcome = co_await std::move(task);
        if (outcome)
            outcomes.push_back(std::move(outcome).value());
    }
    if (*batchFailure)
        co_return fail(LernitAPIFailure(**batchFailure));
    co_return outcomes;
}

// Records in page order, then in order within each page; an id seen before is dropped.
QList<Lernit> uniqueInPageOrder(QMap<qint64, QList<Lernit>> pages)
{
    QList<Lernit> out;
    QSet<qint64> seen;
    qsizetype count = 0;
    for (const QList<Lernit> &records : pages)
        count += records.size();
    out.reserve(count);
    seen.reserve(count);
    for (const QList<Lernit> &records : pages) {
        for (const Lernit &lernit : records) {
            if (out.size() >= maximumCatalogueRecords)
                return out;
            if (!seen.contains(lernit.id())) {
                seen.insert(lernit.id());
                out.push_back(lernit);
            }
        }
    }
    return out;
}

LernitAPIFailure courseFailure(LernitAPIFailure failure, const CancelToken &cancel)
{
    if (countsAsCancellation(failure, cancel))
        return LernitAPIFailure::cancelled();
    return failure;
}

} // namespace

Outcome<CatalogFetchResult> fetchCatalog(ClientState state, CancelToken cancel)
{
    auto first = co_await withRetry(state, 1, cancel);
    if (!first)
        co_return fail(publicFailure(std::move(first).error()));
    const PaginationMetadata meta = first->meta;

    CatalogFetchResult result;
    result.total = meta.total;
    result.lastPage = std::max<qint64>(meta.lastPage, 1);
    result.isTruncated = meta.lastPage > maximumPages;
    const qint64 lastRequested = std::min(result.lastPage, maximumPages);

    QMap<qint64, QList<Lernit>> pages;
    qint64 received = first->data.size();
    qint64 held = heldBytes(first->data);
    result.droppedRecords = first->droppedRows;
    pages.insert(1, std::move(first)->data);
    if (held > state->maximumFetchBytes)
        co_return fail(LernitAPIFailure(LernitAPIError::tooLarge()));
    for (qint64 batchStart = 2; batchStart <= lastRequested; batchStart += pagesPerBatch) {
        if (cancel.isCancelled())
            co_return fail(LernitAPIFailure::cancelled());
        // Enough for any real catalogue: what a server offers beyond it is not fetched.
        if (received >= maximumCatalogueRecords) {
            result.isTruncated = true;
            break;
        }
        const qint64 batchEnd = std::min(batchStart + pagesPerBatch - 1, lastRequested);
        CORE_CO_TRY_ASSIGN(auto outcomes, co_await fetchBatch(state, batchStart, batchEnd, cancel));
        for (PageFetchOutcome &outcome : outcomes) {
            result.droppedRecords += outcome.droppedRows;
            if (outcome.lernits) {
                received += outcome.lernits->size();
                held += heldBytes(*outcome.lernits);
                pages.insert(outcome.page, std::move(*outcome.lernits));
            } else {
                result.failedPages.push_back(outcome.page);
            }
        }
        // Nothing partial is kept: the previous catalogue stays rather than a cut one.
        if (held > state->maximumFetchBytes)
            co_return fail(LernitAPIFailure(LernitAPIError::tooLarge()));
    }

    result.loadedPageCount = pages.size();
    result.lernits = co_await core::offThread(&uniqueInPageOrder, std::move(pages));
    if (cancel.isCancelled())
        co_return fail(LernitAPIFailure::cancelled());
    std::sort(result.failedPages.begin(), result.failedPages.end());
    co_return result;
}

Outcome<CourseFetchResult> fetchCourses(ClientState state, CancelToken cancel)
{
    auto first = co_await fetchCoursePage(state, 1, cancel);
    if (!first)
        co_return fail(courseFailure(std::move(first).error(), cancel));
    CourseFetchResult result;
    result.total = first->meta.total;
    result.lastPage = std::max<qint64>(first->meta.lastPage, 1);
    const qint64 lastRequested = std::min(result.lastPage, maximumPages);

    QSet<qint64> seen;
    qint64 held = 0;
    const auto append = [&](const CoursePage &coursePage) {
        result.droppedRecords += coursePage.droppedRows;
        for (const VarnelCourse &course : coursePage.data) {
            if (result.courses.size() >= maximumCatalogueRecords)
                return;
            if (!seen.contains(course.id())) {
                seen.insert(course.id());
                held += course.heldBytes();
                result.courses.push_back(course);
            }
        }
    };
    append(*first);
    result.loadedPageCount = 1;
    for (qint64 page = 2; page <= lastRequested; ++page) {
        if (held > state->maximumFetchBytes)
            co_return fail(LernitAPIFailure(LernitAPIError::tooLarge()));
        // As many courses as a catalogue keeps records; pages past them are not requested.
        if (result.courses.size() >= maximumCatalogueRecords)
            break;
        if (cancel.isCancelled())
            co_return fail(LernitAPIFailure::cancelled());
        auto next = co_await fetchCoursePage(state, page, cancel);
        if (!next)
            co_return fail(courseFailure(std::move(next).error(), cancel));
        append(*next);
        ++result.loadedPageCount;
    }
    if (held > state->maximumFetchBytes)
        co_return fail(LernitAPIFailure(LernitAPIError::tooLarge()));
    if (cancel.isCancelled())
        co_return fail(LernitAPIFailure::cancelled());
    co_return result;
}

} // namespace catalogue::detail
