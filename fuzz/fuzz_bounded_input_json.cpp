// Fuzzes the bounded reader of tool-argument JSON. Besides "no crash", it checks that
// every failure is one of the reader's four messages with an offset inside the text, that an
// accepted text stayed within the byte bound and the limits, and that canonical text is a
// fixed point: decoding it and writing it again gives the same bytes.

#include "ai_harness/core/bounded_input_json.h"
#include "utils/errors.h"

#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fuzzBoundedFail(const char* what, const QString& detail) {
    std::fprintf(stderr, "property broken: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// Depth of the deepest container (the top-level object at 0) and the number of values.
void fuzzBoundedMeasure(const JsonValue& value, int depth, int& maxContainerDepth, qint64& values) {
    ++values;
    if (const JsonObject* object = value.asObject()) {
        maxContainerDepth = std::max(maxContainerDepth, depth);
        for (const auto& member : *object)
            fuzzBoundedMeasure(member.second, depth + 1, maxContainerDepth, values);
    } else if (const JsonArray* array = value.asArray()) {
        maxContainerDepth = std::max(maxContainerDepth, depth);
        for (const JsonValue& item : *array)
            fuzzBoundedMeasure(item, depth + 1, maxContainerDepth, values);
    } else if (const JsonNumber* number = value.asNumber()) {
        if (!JsonNumber::fromText(number->text()))
            fuzzBoundedFail("number text is not a finite JSON number", number->text());
    }
}

void fuzzBoundedCheckFailure(const QString& message, const QString& text) {
    static const QRegularExpression withOffset(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:Invalid JSON|Duplicate key) at offset ([0-9]+)")));
    if (message == u"Arguments exceed byte limit at $" || message == u"Expected one JSON object at $")
        return;
    const auto match = withOffset.match(message);
    if (!match.hasMatch())
        fuzzBoundedFail("unexpected message", message);
    if (match.captured(1).toLongLong() > text.size())
        fuzzBoundedFail("offset beyond the text", message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks how the rest is read and how tight the byte bound is.
    const uint8_t mode = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = static_cast<qsizetype>(size - 1);
    // Raw UTF-16 may hold unpaired surrogates, which UTF-8 input never produces.
    const QString text = (mode & 1) ? QString(reinterpret_cast<const QChar*>(bytes), length / 2)
                                    : QString::fromUtf8(bytes, length);
    const qint64 utf8 = BoundedInputJson::utf8Length(text);
    if (!(mode & 1) && utf8 != text.toUtf8().size())
        fuzzBoundedFail("UTF-8 length differs from the encoder", text);
    const qint64 bound = std::max<qint64>(1, utf8 - ((mode >> 1) & 3));

    JsonObject object;
    try {
        object = BoundedInputJson::decodeObject(text, bound);
    } catch (const FormatException& e) {
        if (utf8 > bound && e.message() != u"Arguments exceed byte limit at $")
            fuzzBoundedFail("over-long text not refused by its bound", e.message());
        fuzzBoundedCheckFailure(e.message(), text);
        return 0;
    }
    if (utf8 > bound)
        fuzzBoundedFail("accepted a text over its byte bound", text);

    int depth = 0;
    qint64 values = 0;
    fuzzBoundedMeasure(JsonValue(object), 0, depth, values);
    if (depth >= BoundedInputJson::kMaxDepth || values > BoundedInputJson::kMaxValues)
        fuzzBoundedFail("limits exceeded", text);

    const QString canonical = BoundedInputJson::canonicalJson(object);
    JsonObject again;
    try {
        again = BoundedInputJson::decodeObject(canonical, BoundedInputJson::utf8Length(canonical));
    } catch (const TarnoError& e) {
        fuzzBoundedFail("canonical text does not decode", e.message() + u' ' + canonical);
    }
    if (BoundedInputJson::canonicalJson(again) != canonical)
        fuzzBoundedFail("canonical text is not stable", canonical);
    if (again.size() != object.size())
        fuzzBoundedFail("canonical text lost members", canonical);
    return 0;
}
