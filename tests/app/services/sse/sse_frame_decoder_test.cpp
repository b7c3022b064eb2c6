#include "services/sse/sse_frame_decoder.h"

#include <gtest/gtest.h>

namespace {

QList<SseFrame> decodeAll(const QList<QByteArray>& chunks) {
    SseFrameDecoder decoder;
    QList<SseFrame> out;
    for (const QByteArray& c : chunks)
        out += decoder.add(c);
    return out;
}

SseFrame frame(const char* event, const QString& data) {
    return SseFrame{QString::fromUtf8(event), data};
}

}  // namespace

// Readable frames in failure messages (found by argument-dependent lookup).
static void PrintTo(const SseFrame& f, std::ostream* os) {
    *os << "SseFrame(" << f.event.toStdString() << ", " << f.data.toStdString() << ")";
}

TEST(SseFrameDecoderTest, HeartbeatFrameWithEachLineEnding) {
    const SseFrame expected = frame("system.heartbeat", QStringLiteral("{}"));
    const QByteArray variants[] = {
        "event: system.heartbeat\ndata: {}\n\n",
        "event: system.heartbeat\r\ndata: {}\r\n\r\n",
        "event: system.heartbeat\rdata: {}\r\r",
    };
    for (const QByteArray& bytes : variants) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_EQ(decodeAll({bytes}), QList<SseFrame>{expected});
    }
}

TEST(SseFrameDecoderTest, FrameSplitAtAnyByteArrivesWithTheLastPart) {
    const SseFrame expected = frame("system.heartbeat", QStringLiteral("{}"));
    const QByteArray variants[] = {
        "event: system.heartbeat\ndata: {}\n\n",
        "event: system.heartbeat\r\ndata: {}\r\n\r\n",
        "event: system.heartbeat\rdata: {}\r\r",
    };
    for (const QByteArray& bytes : variants) {
        for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << bytes.toStdString() << " cut at " << cut);
            SseFrameDecoder decoder;
            EXPECT_TRUE(decoder.add(bytes.left(cut)).isEmpty());
            EXPECT_EQ(decoder.add(bytes.mid(cut)), QList<SseFrame>{expected});
            EXPECT_EQ(decoder.bufferedBytes(), 0);
        }
    }
}

TEST(SseFrameDecoderTest, ByteByByteStreamOfMixedSeparatorsKeepsOrder) {
    const QByteArray stream =
        "event: a\ndata: 1\n\n"
        "event: b\r\ndata: 2\r\n\r\n"
        "event: c\rdata: 3\r\r"
        "data: \xE5\xAE\x9E\xE6\x97\xB6\n\n"
        "event: tail\ndata: x\n";
    const QList<SseFrame> expected = {frame("a", QStringLiteral("1")), frame("b", QStringLiteral("2")),
                                      frame("c", QStringLiteral("3")),
                                      frame("message", QStringLiteral("实时"))};
    QList<QByteArray> bytes;
    for (char c : stream)
        bytes.append(QByteArray(1, c));
    EXPECT_EQ(decodeAll(bytes), expected);
    EXPECT_EQ(decodeAll({stream}), expected);
}

TEST(SseFrameDecoderTest, CrLfPairsInsideAFrameAreNotSeparators) {
    // CR LF CR followed by something else ends nothing; CR CR inside does.
    SseFrameDecoder decoder;
    EXPECT_TRUE(decoder.add("data: a\r\n\r").isEmpty());
    EXPECT_EQ(decoder.add("\r"), QList<SseFrame>{frame("message", QStringLiteral("a"))});
    EXPECT_EQ(decoder.bufferedBytes(), 0);
    EXPECT_TRUE(decoder.add("data: b\r\n").isEmpty());
    EXPECT_TRUE(decoder.add("data: c\r\n\r").isEmpty());
    EXPECT_EQ(decoder.add("\n"), QList<SseFrame>{frame("message", QStringLiteral("b\nc"))});
}

TEST(SseFrameDecoderTest, FieldRules) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<SseFrame> expected;
    };
    const Case cases[] = {
        {"two data lines", "data: a\ndata: b\n\n", frame("message", QStringLiteral("a\nb"))},
        {"no space after colon", "event:x\ndata:{\"a\":1}\n\n", frame("x", QStringLiteral("{\"a\":1}"))},
        {"two leading spaces keep one", "data:  v\n\n", frame("message", QStringLiteral(" v"))},
        {"comment ignored", ": keep-alive\nevent: e\ndata: d\n\n", frame("e", QStringLiteral("d"))},
        {"only a comment", ": ping\n\n", std::nullopt},
        {"only an event line", "event: system.hello\n\n", std::nullopt},
        {"no event line", "data: d\n\n", frame("message", QStringLiteral("d"))},
        {"empty event value", "event:\ndata: d\n\n", frame("", QStringLiteral("d"))},
        {"later event wins", "event: a\nevent: b\ndata: d\n\n", frame("b", QStringLiteral("d"))},
        {"id and retry ignored", "id: 7\nretry: 100\nevent: e\ndata: d\n\n", frame("e", QStringLiteral("d"))},
        {"data without colon is empty", "data\n\n", frame("message", QString())},
        {"empty data lines", "data:\ndata:\n\n", frame("message", QStringLiteral("\n"))},
        {"value keeps further colons", "data: a: b\n\n", frame("message", QStringLiteral("a: b"))},
        {"unknown field ignored", "foo: bar\n\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<SseFrame> frames = decodeAll({c.bytes});
        if (c.expected) {
            EXPECT_EQ(frames, QList<SseFrame>{*c.expected});
        } else {
            EXPECT_TRUE(frames.isEmpty());
        }
    }
}

TEST(SseFrameDecoderTest, InvalidUtf8FrameIsDroppedAndTheNextOneSurvives) {
    const QByteArray bad[] = {
        "data: \xFF\n\n",          // never valid
        "data: \xC0\xAF\n\n",      // overlong
        "data: \xED\xA0\x80\n\n",  // encoded surrogate
        "data: \xE5\xAE\n\n",      // truncated sequence
    };
    for (const QByteArray& b : bad) {
        SCOPED_TRACE(b.toHex().toStdString());
        EXPECT_EQ(decodeAll({b + "event: ok\ndata: 1\n\n"}),
                  QList<SseFrame>{frame("ok", QStringLiteral("1"))});
    }
    // A multi-byte character split across chunks is fine.
    EXPECT_EQ(decodeAll({"data: \xE5\xAE", "\x9E\n\n"}),
              QList<SseFrame>{frame("message", QStringLiteral("实"))});
}

TEST(SseFrameDecoderTest, BufferBoundDiscardsEverythingBeyondOneMebibyte) {
    const qsizetype limit = SseFrameDecoder::defaultMaxBufferedBytes;
    {
        SseFrameDecoder decoder;
        EXPECT_TRUE(decoder.add(QByteArray(limit, 'x')).isEmpty());
        EXPECT_EQ(decoder.bufferedBytes(), limit);
        EXPECT_TRUE(decoder.add("x").isEmpty());
        EXPECT_EQ(decoder.bufferedBytes(), 0);
        // The decoder goes on with later frames.
        EXPECT_EQ(decoder.add("data: next\n\n"), QList<SseFrame>{frame("message", QStringLiteral("next"))});
    }
    {
        // Complete frames inside an oversized buffer are discarded with it.
        SseFrameDecoder decoder;
        QByteArray chunk = "data: lost\n\n";
        chunk += QByteArray(limit + 1 - chunk.size(), 'y');
        EXPECT_TRUE(decoder.add(chunk).isEmpty());
        EXPECT_EQ(decoder.bufferedBytes(), 0);
    }
    {
        // A frame that fits exactly is delivered.
        SseFrameDecoder decoder;
        QByteArray chunk = "data: ";
        chunk += QByteArray(limit - chunk.size() - 2, 'z');
        chunk += "\n\n";
        ASSERT_EQ(chunk.size(), limit);
        const QList<SseFrame> frames = decoder.add(chunk);
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames.first().data.size(), limit - 8);
    }
}

TEST(SseFrameDecoderTest, SilentServerInSmallChunksStaysBounded) {
    SseFrameDecoder decoder;
    const QByteArray piece(4096, 'a');
    qsizetype maxSeen = 0;
    for (int i = 0; i < 600; ++i) {
        EXPECT_TRUE(decoder.add(piece).isEmpty());
        maxSeen = std::max(maxSeen, decoder.bufferedBytes());
    }
    EXPECT_LE(maxSeen, SseFrameDecoder::defaultMaxBufferedBytes);
    EXPECT_LT(decoder.bufferedBytes(), SseFrameDecoder::defaultMaxBufferedBytes);
}
