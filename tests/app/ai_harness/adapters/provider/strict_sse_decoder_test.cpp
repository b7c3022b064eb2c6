#include "ai_harness/adapters/provider/strict_sse_decoder.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"

#include <gtest/gtest.h>

namespace {

const QString kSseTooLarge = QStringLiteral("Provider SSE 事件超过安全大小限制。");
const QString kSseBadUtf8 = QStringLiteral("Provider SSE 包含无效 UTF-8。");
const QString kSseUnfinished = QStringLiteral("Provider SSE 事件未完整结束。");

// Feeds the chunks, then closes; the frames, or the failure's message after "!".
struct SseRun {
    QList<SseFrame> frames;
    QString failure;
};

SseRun sseRun(const QList<QByteArray>& chunks) {
    StrictSseDecoder decoder;
    SseRun run;
    try {
        for (const auto& chunk : chunks)
            run.frames += decoder.add(chunk);
        decoder.close();
    } catch (const ModelTurnFailure& failure) {
        EXPECT_EQ(failure.code(), QStringLiteral("provider_protocol_error"));
        run.failure = failure.message();
    }
    return run;
}

SseFrame sseMessage(const QString& data) {
    return SseFrame{QStringLiteral("message"), data};
}

TEST(StrictSseDecoderTest, FramesAndFields) {
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QList<SseFrame> frames;
    } cases[] = {
        {"three separators",
         {"data: a\n\ndata: b\r\n\r\ndata: c\r\r"},
         {sseMessage("a"), sseMessage("b"), sseMessage("c")}},
        {"LF CR LF is no separator", {"data: a\n\r\ndata: b\n\n"}, {sseMessage("a\nb")}},
        {"CR LF LF ends at LF LF", {"data: a\r\n\n"}, {sseMessage("a")}},
        {"second event wins", {"event: one\nevent: two\ndata: x\n\n"}, {SseFrame{"two", "x"}}},
        {"empty event name", {"event:\ndata: x\n\n"}, {SseFrame{"", "x"}}},
        {"one leading space removed", {"data:  two\n\n"}, {sseMessage(" two")}},
        {"no space after colon", {"data:x\n\n"}, {sseMessage("x")}},
        {"field without colon", {"data\n\n"}, {sseMessage("")}},
        {"comment only", {": ping\n\n"}, {}},
        {"event only", {"event: x\n\n"}, {}},
        {"id and retry ignored", {"id: 7\nretry: 10\ndata: x\n\n"}, {sseMessage("x")}},
        {"blank runs", {"\n\n\n\ndata: x\n\n\n\n"}, {sseMessage("x")}},
        {"separator split CR LF CR | LF", {"data: x\r\n\r", "\n"}, {sseMessage("x")}},
        {"separator split byte by byte",
         {"data: x", "\n", "\n", "data: y\n", "\n"},
         {sseMessage("x"), sseMessage("y")}},
        {"trailing line breaks after last frame", {"data: x\n\n\r\n\r"}, {sseMessage("x")}},
        {"multi-byte UTF-8 split over chunks",
         {"data: \xe4\xbd", "\xa0\n\n"},
         {sseMessage(QStringLiteral("你"))}},
    };
    for (const auto& c : cases) {
        const SseRun run = sseRun(c.chunks);
        EXPECT_EQ(run.failure, QString()) << c.name;
        EXPECT_EQ(run.frames, c.frames) << c.name;
    }
}

TEST(StrictSseDecoderTest, Failures) {
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QString failure;
    } cases[] = {
        {"last frame without blank line", {"data: x\n\ndata: y\n"}, kSseUnfinished},
        {"0xFF in data", {"data: \xff\n\n"}, kSseBadUtf8},
        {"0xFF in a comment", {": \xff\ndata: x\n\n"}, kSseBadUtf8},
        {"overlong encoding", {"data: \xc0\xaf\n\n"}, kSseBadUtf8},
        {"encoded surrogate", {"data: \xed\xa0\x80\n\n"}, kSseBadUtf8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sseRun(c.chunks).failure, c.failure) << c.name;
}

TEST(StrictSseDecoderTest, SizeLimitsAtTheirBoundaries) {
    const auto frameOf = [](qsizetype bytes) -> QByteArray {
        return QByteArray("data: ") + QByteArray(bytes - 6, 'a');
    };
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QString failure;
    } cases[] = {
        {"frame of exactly 1 MiB", {QByteArray(frameOf(1048576) + "\n\n")}, QString()},
        {"frame of 1 MiB + 1", {QByteArray(frameOf(1048577) + "\n\n")}, kSseTooLarge},
        {"leftover of exactly 1 MiB, then ended", {frameOf(1048576), "\n\n"}, QString()},
        {"leftover of 1 MiB + 1", {frameOf(1048577)}, kSseTooLarge},
        {"oversized chunk framed within limits",
         {QByteArray(frameOf(1048576) + "\n\n" + frameOf(1048576) + "\n\n")},
         QString()},
    };
    for (const auto& c : cases) {
        const SseRun run = sseRun(c.chunks);
        EXPECT_EQ(run.failure, c.failure) << c.name;
    }
}

TEST(StrictSseDecoderTest, FramesWhateverTheChunking) {
    const QByteArray body = "event: a\r\ndata: 1\r\n\r\n: c\n\ndata: \xe4\xbd\xa0\rdata: 2\r\r\ndata: 3\n\n";
    const QList<SseFrame> expected = sseRun({body}).frames;
    ASSERT_EQ(expected.size(), 3);
    for (qsizetype step = 1; step <= 5; ++step) {
        QList<QByteArray> chunks;
        for (qsizetype i = 0; i < body.size(); i += step)
            chunks << body.mid(i, step);
        EXPECT_EQ(sseRun(chunks).frames, expected) << step;
    }
}

struct DeltaRecorder {
    QStringList pieces;
    int markdownStarts = 0;
    ModelTurnResponseDeltaDecoder decoder{[this](const QString& piece) { pieces << piece; },
                                          [this] { ++markdownStarts; }};
};

TEST(ModelTurnResponseDeltaDecoderTest, EnvelopeOneCharacterPerDelta) {
    DeltaRecorder recorder;
    const QString envelope =
        QStringLiteral(R"({"completion":"succeeded","markdown":"a\nb \"q\" \u4f60\/"} trailing)");
    for (const QChar c : envelope)
        recorder.decoder.add(QString(c));
    EXPECT_EQ(recorder.pieces.join(QString()), QStringLiteral("a\nb \"q\" 你/"));
    EXPECT_EQ(recorder.markdownStarts, 1);
    // The escaped character arrives when its last hex digit does.
    EXPECT_TRUE(recorder.pieces.contains(QStringLiteral("你")));
    EXPECT_EQ(recorder.decoder.mode(), ModelTurnResponseDeltaDecoder::Mode::done);
}

TEST(ModelTurnResponseDeltaDecoderTest, Cases) {
    struct Case {
        const char* name;
        QStringList deltas;
        QStringList pieces;
        int markdownStarts;
    } cases[] = {
        {"plain after blanks", {"  ", "Hi", " there"}, {"  Hi", " there"}, 0},
        {"markdown key last, completion never sent",
         {R"({"completion":"succeeded",)", R"( "markdown" :  "x")"},
         {"x"},
         1},
        {"markdown key first", {R"({"markdown":"ab","completion":"succeeded"})"}, {"ab"}, 1},
        {"bad escape stops the delta", {R"({"markdown":"ok)", R"(more\qtail")"}, {"ok"}, 1},
        {"bad unicode digit", {R"({"markdown":"\u12G4x")"}, {}, 1},
        {"surrogate halves sent alone",
         {R"({"markdown":"\ud83d)", R"(\ude00")"},
         {QString(QChar(0xd83d)), QString(QChar(0xde00))},
         1},
        {"escape split over deltas", {R"({"markdown":"a\)", R"(nb")"}, {"a", "\nb"}, 1},
        {"key split over deltas", {R"({"mark)", R"(down": "z")"}, {"z"}, 1},
        {"nothing after done", {R"({"markdown":"a"})", "more"}, {"a"}, 1},
    };
    for (const auto& c : cases) {
        DeltaRecorder recorder;
        for (const auto& delta : c.deltas)
            recorder.decoder.add(delta);
        EXPECT_EQ(recorder.pieces, c.pieces) << c.name;
        EXPECT_EQ(recorder.markdownStarts, c.markdownStarts) << c.name;
    }
}

TEST(ModelTurnResponseDeltaDecoderTest, WithoutSinkNothingIsDecoded) {
    int starts = 0;
    ModelTurnResponseDeltaDecoder decoder({}, [&] { ++starts; });
    decoder.add(QStringLiteral(R"({"markdown":"x"})"));
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(decoder.mode(), ModelTurnResponseDeltaDecoder::Mode::undecided);
}

}  // namespace
