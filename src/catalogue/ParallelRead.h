#pragma once

// readArrayInParallel: core::json::readArray spread over Qt's global thread pool in chunks, for the
// large arrays of the cache files (thousands of Lernits, each converted from HTML and folded).
// Same result and same error as readArray: every element read, in order, or the error of the
// first element (by index) that does not read. Blocks the calling thread (a worker) until done.
// Internal to the catalogue library.
//
// Elements are taken out of the array on the calling thread; the workers only read their own
// element values, never the shared array.

#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <optional>

namespace catalogue::detail {

template <class T, class F>
core::json::Read<QList<T>> readArrayInParallel(const QJsonArray &array, F readElement, qsizetype chunkSize = 500)
{
    // Without the global pool (the application has ended) the array is read here, in one go.
    if (array.size() <= chunkSize || !QThreadPool::globalInstance())
        return core::json::readArray<T>(array, readElement);

    struct Chunk
    {
        qsizetype first = 0;
        QList<QJsonValue> values;
    };
    QList<Chunk> chunks;
    for (qsizetype first = 0; first < array.size(); first += chunkSize) {
        Chunk chunk {first, {}};
        const qsizetype end = std::min(first + chunkSize, array.size());
        chunk.values.reserve(end - first);
        for (qsizetype i = first; i < end; ++i)
            chunk.values.push_back(array.at(i));
        chunks.push_back(std::move(chunk));
    }

    using ChunkRead = std::optional<core::json::Read<QList<T>>>;
    const QList<ChunkRead> read
        = QtConcurrent::blockingMapped<QList<ChunkRead>>(chunks, [readElement](const Chunk &chunk) -> ChunkRead {
              QList<T> out;
              out.reserve(chunk.values.size());
              for (qsizetype i = 0; i < chunk.values.size(); ++i) {
                  core::json::Read<T> element = readElement(chunk.values.at(i));
                  if (!element)
                      return core::json::Read<QList<T>>(core::fail(element.error().within(chunk.first + i)));
                  out.push_back(std::move(element).value());
              }
              return core::json::Read<QList<T>>(std::move(out));
          });

    QList<T> all;
    all.reserve(array.size());
    for (const ChunkRead &chunk : read) {
        if (!chunk) // every chunk is mapped; kept apart only so that no result needs a default value
            return core::fail(
                core::DecodeError::dataCorrupted({}, QStringLiteral("A part of the array was not read.")));
        if (!*chunk)
            return chunk->failure();
        all.append(chunk->value());
    }
    return all;
}

} // namespace catalogue::detail
