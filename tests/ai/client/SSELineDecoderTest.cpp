/*
 * Checks how the raw bytes of a response body become server-sent events, however the bytes are cut
 * into reads. The table and the bound tests go through decodeAll, which feeds each read and then
 * calls finishBody() once, since an event without a closing blank line comes out only there. A
 * decoder keeps its partial line, pending event and unknown lines between calls, so each run needs
 * a fresh one. The other tests look at that kept state directly, and at the JSON parsed from an
 * event.
 */
#include "ai/client/SSELineDecoder.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <vector>

using ai::SSEEvent;
using ai::SSELineDecoder;

namespace {

struct SSECase
{
    const char *title;
    std::vector<QByteArray> reads; // fed one after another, as separate socket reads
    std::vector<SSEEvent> expected; // events during the reads, then the end-of-body event if any
};

SSEEvent named(const char *name, const QString &data)
{
    return SSEEvent(QString::fromUtf8(name), data);
}

// No name at all, which the table keeps apart from the empty name that an event field without a
// value gives.
SSEEvent unnamed(const QString &data)
{
    return SSEEvent(std::nullopt, data);
}

// Events from the reads and from the end of the body land in one list, so a case cannot tell which
// of the two delivered an event.
std::vector<SSEEvent> decodeAll(SSELineDecoder &decoder, const std::vector<QByteArray> &reads)
{
    std::vector<SSEEvent> events;
    for (const QByteArray &read : reads) {
        auto got = decoder.feed(read);
        events.insert(events.end(), got.begin(), got.end());
    }
    if (auto last = decoder.finishBody())
        events.push_back(*last);
    return events;
}

// The harshest way to cut a body: every line end, field name and multi-byte character is split
// wherever it can be.
std::vector<QByteArray> bytewise(const QByteArray &all)
{
    std::vector<QByteArray> reads;
    for (char c : all)
        reads.emplace_back(1, c);
    return reads;
}

} // namespace

TEST(SSELineDecoder, DecodesTheTableOfByteStreams)
{
    const QString replacement(QChar(0xFFFD));
    // Names are cleared at each blank line, even when no data came with them, so a name never
    // leaks into the next event. In the invalid UTF-8 case the literal is split after the bad
    // byte, because the hex escape would otherwise take the following b as one more digit.
    const std::vector<SSECase> cases = {
        {"two data lines join with a line feed", {"data: a\ndata: b\n\n"}, {unnamed("a\nb")}},
        {"no blank after the colon", {"data:x\n\n"}, {unnamed("x")}},
        {"only one leading blank is removed", {"data:  x\n\n"}, {unnamed(" x")}},
        {"event name applies to its event only", {"event: delta\ndata: 1\n\ndata: 2\n\n"},
            {named("delta", "1"), unnamed("2")}},
        {"empty event value gives the empty name", {"event:\ndata: 1\n\n"}, {named("", "1")}},
        {"blank line without data clears a pending name", {"event: x\n\ndata: 1\n\n"}, {unnamed("1")}},
        {"comment between data lines changes nothing", {"data: a\n: keep-alive\ndata: b\n\n"}, {unnamed("a\nb")}},
        {"CR LF CR LF gives one event", {"data: a\r\n\r\n"}, {unnamed("a")}},
        {"CR CR gives the same", {"data: a\r\r"}, {unnamed("a")}},
        {"LF LF gives the same", {"data: a\n\n"}, {unnamed("a")}},
        {"CR LF split across reads is one line end", {"data: a\r", "\n", "\r", "\ndata: b\r\n\r\n"},
            {unnamed("a"), unnamed("b")}},
        {"CR then a byte then LF ends two lines", {"data: a\rdata: b\n\n"}, {unnamed("a\nb")}},
        {"field without colon is the empty value", {"data\n\n"}, {unnamed("")}},
        {"field names are case-sensitive", {"Data: a\n\n"}, {}},
        {"id and retry are ignored", {"id: 7\nretry: 10\ndata: a\n\n"}, {unnamed("a")}},
        {"last line without line end is dispatched at end of body", {"event: done\ndata: [DONE]"},
            {named("done", "[DONE]")}},
        {"unclosed event is dispatched at end of body", {"data: a\n"}, {unnamed("a")}},
        {"invalid UTF-8 becomes the replacement character",
            {QByteArray("data: a\xff"
                        "b\n\n")},
            {unnamed("a" + replacement + "b")}},
        {"multi-byte character split across reads", {QByteArray("data: \xc3"), QByteArray("\xa9\n\n")},
            {unnamed(QString(QChar(0xE9)))}},
        {"JSON event", {"event: message\ndata: {\"a\":1}\n\n"}, {named("message", "{\"a\":1}")}},
    };
    for (const SSECase &c : cases) {
        SSELineDecoder whole;
        EXPECT_EQ(decodeAll(whole, c.reads), c.expected) << c.title;
        QByteArray joined;
        for (const QByteArray &r : c.reads)
            joined += r;
        // Joining the reads first gives the same body with other cuts, so the expected events must
        // not change.
        SSELineDecoder byByte;
        EXPECT_EQ(decodeAll(byByte, bytewise(joined)), c.expected) << c.title << " (byte by byte)";
    }
}

TEST(SSELineDecoder, KeepsTheFirstFiftyUnknownLinesAndNotesFields)
{
    SSELineDecoder decoder;
    EXPECT_FALSE(decoder.sawField());
    QByteArray body;
    // Sixty lines go in and the first fifty stay: weird0 to weird49 are kept, weird50 to weird59
    // are dropped.
    for (int i = 0; i < 60; ++i)
        body += "weird" + QByteArray::number(i) + ": x\n";
    EXPECT_TRUE(decoder.feed(body).empty());
    ASSERT_EQ(decoder.unrecognisedLines().size(), 50);
    EXPECT_EQ(decoder.unrecognisedLines().first(), QStringLiteral("weird0: x"));
    EXPECT_EQ(decoder.unrecognisedLines().last(), QStringLiteral("weird49: x"));
    // Unknown names do not count as fields, however many come in.
    EXPECT_FALSE(decoder.sawField());

    SSELineDecoder other;
    // Both are known fields although they lead to no event, so they count as seen and are not
    // listed as unknown.
    other.feed("id: 1\nretry: 5\n\n");
    EXPECT_TRUE(other.sawField());
    EXPECT_TRUE(other.unrecognisedLines().isEmpty());
    // Dispatch does not reset what accumulates over the whole body.
    other.feed("nonsense\n\n");
    EXPECT_TRUE(other.sawField());
    EXPECT_EQ(other.unrecognisedLines(), QStringList {QStringLiteral("nonsense")});
}

TEST(SSELineDecoder, ParsesEventJsonOnceAndKeepsTheLineBufferCapacity)
{
    SSELineDecoder decoder;
    auto events = decoder.feed("data: {\"choices\":[1,2]}\n\ndata: not json\n\n");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].isJson());
    EXPECT_EQ(events[0].json()["choices"].toArray().size(), 2);
    // Equal addresses show that the second call returns the object parsed by the first and does
    // not parse again.
    EXPECT_EQ(&events[0].json(), &events[0].json());
    EXPECT_FALSE(events[1].isJson());

    // Without a line end these bytes stay in the line buffer and make it grow to at least 4096;
    // the line feed then ends the line.
    decoder.feed(QByteArray(4096, 'x'));
    decoder.feed("\n");
    const qsizetype capacity = decoder.lineBytes().capacity();
    EXPECT_GE(capacity, 4096);
    decoder.feed("data: short\n");
    // The buffer is emptied between lines but keeps its memory, so a short line after a long one
    // causes no new allocation.
    EXPECT_EQ(decoder.lineBytes().capacity(), capacity);
}

// What the decoder holds is bounded by the bytes it keeps (line, data of the pending event, kept
// unknown lines), whether they come in one read or byte by byte; past the bound it keeps nothing.
TEST(SSELineDecoder, GoingPastTheBoundDropsEverythingHeldAndTheRestOfTheBody)
{
    // The bound is 64 bytes. The field name, colon and blank take 6, so 58 more fit exactly and 59
    // make 65. Two data lines of one event fail because the 30 bytes already kept and the second
    // line of 36 make 66; as two events they pass, since dispatch releases the first 30. Events
    // delivered before the overflow remain valid.
    const struct
    {
        const char *title;
        QByteArray body;
        bool overflows;
        std::vector<SSEEvent> expected;
    } cases[] = {
        {"a line of exactly the bound", "data: " + QByteArray(58, 'x'), false, {unnamed(QString(58, u'x'))}},
        {"a line one byte past the bound", "data: " + QByteArray(59, 'x') + "\n\n", true, {}},
        {"an endless line after an event", "data: a\n\ndata: " + QByteArray(200, 'x'), true, {unnamed("a")}},
        {"data lines of one event adding up past the bound",
            "data: " + QByteArray(30, 'x') + "\ndata: " + QByteArray(30, 'y') + "\n\n", true, {}},
        {"the same lines as two events", "data: " + QByteArray(30, 'x') + "\n\ndata: " + QByteArray(30, 'y') + "\n\n",
            false, {unnamed(QString(30, u'x')), unnamed(QString(30, u'y'))}},
        {"unknown lines count too", "x: " + QByteArray(40, 'x') + "\ny: " + QByteArray(40, 'y') + "\n", true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        for (bool byteByByte : {false, true}) {
            SSELineDecoder decoder(64);
            // decodeAll also calls finishBody() after an overflow, so this shows too that the end
            // of the body brings back nothing that was dropped.
            const auto events = decodeAll(decoder, byteByByte ? bytewise(c.body) : std::vector<QByteArray> {c.body});
            EXPECT_EQ(decoder.overflowed(), c.overflows);
            EXPECT_EQ(events, c.expected);
            if (c.overflows) {
                // Here the memory itself is given back, whereas a normal line end keeps the
                // capacity.
                EXPECT_EQ(decoder.lineBytes().capacity(), 0);
                EXPECT_TRUE(decoder.dataLines().isEmpty());
                // Overflow is final: even a short, complete event that comes later is ignored.
                EXPECT_TRUE(decoder.feed("data: late\n\n").empty());
            }
        }
    }
}
