/*
 * Checks a queue that carries items from a producer to one reading coroutine and ends with a
 * finish or an error. The reader holds a copy of the queue that shares its state with the test's
 * copy.
 */
#include "core/StreamQueue.h"

#include "support/Await.h"

#include <QCoroTask>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace core;

namespace {

using Queue = StreamQueue<int, QString>;

struct Read
{
    std::vector<int> items;
    std::optional<QString> error;
    bool ended = false;
};

QCoro::Task<> readAll(Queue queue, Read &read)
{
    for (;;) {
        // Three outcomes in two layers: an error is a failed stream, an empty optional a finished
        // one, and otherwise there is an item. The second test asks whether an item exists, so an
        // item of 0 would not end the loop.
        Result<std::optional<int>, QString> item = co_await queue.next();
        if (!item) {
            read.error = item.error();
            break;
        }
        if (!*item)
            break;
        read.items.push_back(**item);
    }
    read.ended = true;
}

} // namespace

TEST(StreamQueue, TheReaderGetsEveryItemInOrderThenTheFinish)
{
    Queue queue;
    queue.push(1);
    queue.push(2);
    Read read;
    QCoro::Task<> reader = readAll(queue, read);
    EXPECT_EQ(read.items, (std::vector<int> {1, 2})) << "items pushed before the read wait for it";
    EXPECT_FALSE(read.ended);

    queue.push(3);
    EXPECT_EQ(read.items.size(), 2U) << "the reader resumes from the event loop, not inside push()";
    queue.finish();
    queue.push(4);
    // True although item 3 is still unread: ending stops new items, such as the 4, but not the
    // delivery of earlier ones.
    EXPECT_TRUE(queue.hasEnded());
    test::await(std::move(reader));
    EXPECT_EQ(read.items, (std::vector<int> {1, 2, 3}));
    EXPECT_FALSE(read.error.has_value());
}

TEST(StreamQueue, AFailureEndsTheStreamOnceAfterTheItemsBeforeIt)
{
    Queue queue;
    Read read;
    QCoro::Task<> reader = readAll(queue, read);
    queue.push(7);
    queue.fail(QStringLiteral("cancelled"));
    queue.fail(QStringLiteral("later"));
    queue.finish();
    test::await(std::move(reader));
    EXPECT_EQ(read.items, std::vector<int> {7});
    EXPECT_EQ(read.error, QStringLiteral("cancelled"));
}
