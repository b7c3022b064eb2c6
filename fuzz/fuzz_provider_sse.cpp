// Fuzzes the strict event-stream framer and the answer delta decoder. The first input byte
// plans the chunking: the rest, framed as one chunk and framed in chunks of the planned sizes,
// must give the same frames or the same failure, and only the framer's own failures. Each
// frame's data then goes through the delta decoder piece by piece: whatever it sends must be
// the markdown the whole text decodes to, up to where it stopped.

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/strict_sse_decoder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fuzzSseFail(const char* what, const QString& detail) {
    std::fprintf(stderr, "property broken: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

struct FuzzSseRun {
    QList<SseFrame> frames;
    QString failure;
};

FuzzSseRun fuzzSseFrame(const QList<QByteArray>& chunks) {
    FuzzSseRun run;
    StrictSseDecoder decoder;
    try {
        for (const auto& chunk : chunks)
            run.frames += decoder.add(chunk);
        decoder.close();
    } catch (const ModelTurnFailure& failure) {
        if (failure.code() != QLatin1StringView("provider_protocol_error"))
            fuzzSseFail("failure code", failure.code());
        static const QStringList known{
            QStringLiteral("Provider SSE 事件超过安全大小限制。"),
            QStringLiteral("Provider SSE 包含无效 UTF-8。"),
            QStringLiteral("Provider SSE 事件未完整结束。"),
        };
        if (!known.contains(failure.message()))
            fuzzSseFail("failure message", failure.message());
        run.failure = failure.message();
    }
    return run;
}

QString fuzzSseDecoded(const QStringList& deltas) {
    QString sent;
    ModelTurnResponseDeltaDecoder decoder([&](const QString& piece) { sent += piece; }, [] {});
    for (const auto& delta : deltas)
        decoder.add(delta);
    return sent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int plan = data[0];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const FuzzSseRun whole = fuzzSseFrame({body});
    QList<QByteArray> chunks;
    for (qsizetype at = 0, step = 0; at < body.size(); ++step) {
        const qsizetype length = 1 + ((plan >> (step % 4)) & 7);
        chunks << body.mid(at, length);
        at += length;
    }
    const FuzzSseRun split = fuzzSseFrame(chunks);
    if (whole.failure != split.failure || (whole.failure.isEmpty() && whole.frames != split.frames))
        fuzzSseFail("chunking changed the outcome", whole.failure + QStringLiteral(" / ") + split.failure);

    // The decoder never fails, and the pieces it sends are the same however the text is cut.
    for (const auto& frame : whole.frames) {
        QStringList single{frame.data};
        QStringList units;
        for (const QChar c : frame.data)
            units << QString(c);
        const QString once = fuzzSseDecoded(single);
        const QString perUnit = fuzzSseDecoded(units);
        if (!once.startsWith(perUnit) && !perUnit.startsWith(once))
            fuzzSseFail("delta pieces", once + QStringLiteral(" / ") + perUnit);
    }
    return 0;
}
