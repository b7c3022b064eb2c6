#include "ai_harness/adapters/provider/model_turn_response_envelope.h"

#include "utils/json_reader.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

std::optional<ModelTurnCompletion> modelTurnResponseEnvelopeCompletion(const JsonValue& value) {
    const QString* text = value.asString();
    if (!text)
        return std::nullopt;
    return modelTurnCompletions().fromCode(*text);
}

std::optional<JsonObject> modelTurnResponseEnvelopeObject(const QString& text) {
    try {
        const JsonValue value = JsonReader::parse(QStringView(text));
        if (const JsonObject* object = value.asObject())
            return *object;
    } catch (const std::exception&) {
        // Not JSON: no envelope.
    }
    return std::nullopt;
}

std::optional<ModelTurnResponseEnvelope> modelTurnResponseEnvelopeOf(const JsonObject& object) {
    const JsonValue& markdown = object.value(QStringLiteral("markdown"));
    const auto completion = modelTurnResponseEnvelopeCompletion(object.value(QStringLiteral("completion")));
    if (!markdown.isString() || !completion)
        return std::nullopt;
    return ModelTurnResponseEnvelope{*completion, markdown.toString()};
}

std::optional<QString> modelTurnResponseEnvelopeNullNoteMarkdown(const QString& text) {
    const auto object = modelTurnResponseEnvelopeObject(text);
    if (!object || object->size() != 3 || !object->contains(QStringLiteral("completion_note")) ||
        !object->value(QStringLiteral("completion_note")).isNull())
        return std::nullopt;
    const auto envelope = modelTurnResponseEnvelopeOf(*object);
    if (!envelope)
        return std::nullopt;
    return envelope->markdown;
}

std::optional<QString> modelTurnResponseEnvelopeMarkdownOf(const QString& text) {
    if (const auto envelope = ModelTurnResponseEnvelope::tryParse(text))
        return envelope->markdown;
    return modelTurnResponseEnvelopeNullNoteMarkdown(text);
}

QString modelTurnResponseEnvelopeComparable(const QString& text) {
    QString out = text.trimmed();
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QChar(0x201C), QLatin1Char('"'));
    out.replace(QChar(0x201D), QLatin1Char('"'));
    return out;
}

// A fence line: up to three leading spaces, a run of three or more backticks or tildes, a rest.
struct ModelTurnResponseEnvelopeFence {
    QChar character;
    qsizetype length = 0;
    QString rest;
};

std::optional<ModelTurnResponseEnvelopeFence> modelTurnResponseEnvelopeFenceLine(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && i < 3 && line[i] == u' ')
        ++i;
    if (i >= line.size() || (line[i] != u'`' && line[i] != u'~'))
        return std::nullopt;
    const QChar c = line[i];
    qsizetype run = 0;
    while (i + run < line.size() && line[i + run] == c)
        ++run;
    if (run < 3)
        return std::nullopt;
    return ModelTurnResponseEnvelopeFence{c, run, line.mid(i + run).toString()};
}

bool modelTurnResponseEnvelopeInsideFence(const QString& text) {
    std::optional<ModelTurnResponseEnvelopeFence> open;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const auto fence = modelTurnResponseEnvelopeFenceLine(line);
        if (!fence)
            continue;
        if (!open)
            open = fence;
        else if (fence->character == open->character && fence->length >= open->length &&
                 fence->rest.trimmed().isEmpty())
            open.reset();
    }
    return open.has_value();
}

std::optional<QString> modelTurnResponseEnvelopeFenced(const QString& text) {
    static const QRegularExpression opening(
        QStringLiteral("\\A\\s*(`{3,}|~{3,})[ \\t]*(?i:json)?[ \\t]*\\r?\\n"));
    const auto open = opening.match(text);
    if (!open.hasMatch())
        return std::nullopt;
    const QString run = open.captured(1);
    const qsizetype bodyStart = open.capturedEnd(0);
    static const QRegularExpression closing(QStringLiteral("^ {0,3}(`{3,}|~{3,})[ \\t]*\\r?$"),
                                            QRegularExpression::MultilineOption);
    auto it = closing.globalMatch(text, bodyStart);
    while (it.hasNext()) {
        const auto close = it.next();
        const QString closeRun = close.captured(1);
        if (closeRun[0] != run[0] || closeRun.size() < run.size())
            continue;
        // The closing line must start a line of its own.
        if (close.capturedStart(0) > bodyStart && text[close.capturedStart(0) - 1] != u'\n')
            continue;
        QString inner = text.mid(bodyStart, close.capturedStart(0) - bodyStart);
        const auto markdown = modelTurnResponseEnvelopeMarkdownOf(inner);
        if (!markdown)
            return std::nullopt;
        const QString rest = text.mid(close.capturedEnd(0));
        if (rest.trimmed().isEmpty())
            return *markdown;
        if (modelTurnResponseEnvelopeComparable(rest) == modelTurnResponseEnvelopeComparable(*markdown))
            return *markdown;
        qsizetype start = 0;
        while (start < rest.size() && (rest[start] == u'\n' || rest[start] == u'\r'))
            ++start;
        return *markdown + QStringLiteral("\n\n") + rest.mid(start);
    }
    return std::nullopt;
}

std::optional<QString> modelTurnResponseEnvelopeTrailingBlock(const QString& text) {
    static const QRegularExpression block(QStringLiteral(
        "(?:\\r?\\n){2}completion: "
        "(succeeded|waiting_for_user)(?:\\r?\\n){2}```json\\r?\\n([\\s\\S]*)\\r?\\n```\\s*\\z"));
    const auto match = block.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString prose = text.left(match.capturedStart(0));
    while (!prose.isEmpty() && prose.back().isSpace())
        prose.chop(1);
    if (prose.isEmpty() || modelTurnResponseEnvelopeInsideFence(prose))
        return std::nullopt;
    const auto envelope = ModelTurnResponseEnvelope::tryParse(match.captured(2));
    if (!envelope || modelTurnCompletions().code(envelope->completion) != match.captured(1))
        return std::nullopt;
    if (modelTurnResponseEnvelopeComparable(prose) == modelTurnResponseEnvelopeComparable(envelope->markdown))
        return prose;
    return std::nullopt;
}

}  // namespace

std::optional<ModelTurnResponseEnvelope> ModelTurnResponseEnvelope::tryParse(const QString& text) {
    const auto object = modelTurnResponseEnvelopeObject(text);
    if (!object || object->size() != 2)
        return std::nullopt;
    return modelTurnResponseEnvelopeOf(*object);
}

QString ModelTurnResponseEnvelope::displayMarkdown(const QString& text) {
    if (const auto markdown = modelTurnResponseEnvelopeMarkdownOf(text))
        return *markdown;
    if (const auto fenced = modelTurnResponseEnvelopeFenced(text))
        return *fenced;
    if (const auto trailing = modelTurnResponseEnvelopeTrailingBlock(text))
        return *trailing;
    return text;
}

JsonObject ModelTurnResponseEnvelope::answerFormat(ProviderResponsesProfile profile) {
    if (profile == ProviderResponsesProfile::bailian)
        return JsonObject{{QStringLiteral("format"), JsonObject{{QStringLiteral("type"), "json_object"}}}};
    const JsonObject completion{
        {QStringLiteral("type"), "string"},
        {QStringLiteral("enum"), JsonArray{"succeeded", "waiting_for_user"}},
        {QStringLiteral("description"),
         "Use waiting_for_user only when the user must provide missing information before the Work can "
         "continue."},
    };
    const JsonObject markdown{
        {QStringLiteral("type"), "string"},
        {QStringLiteral("description"), "The complete user-visible Markdown response."},
    };
    const JsonObject schema{
        {QStringLiteral("type"), "object"},
        {QStringLiteral("properties"),
         JsonObject{{QStringLiteral("completion"), completion}, {QStringLiteral("markdown"), markdown}}},
        {QStringLiteral("required"), JsonArray{"completion", "markdown"}},
        {QStringLiteral("additionalProperties"), false},
    };
    return JsonObject{{QStringLiteral("format"), JsonObject{
                                                     {QStringLiteral("type"), "json_schema"},
                                                     {QStringLiteral("name"), "qum_turn_completion"},
                                                     {QStringLiteral("strict"), true},
                                                     {QStringLiteral("schema"), schema},
                                                 }}};
}

QString ModelTurnResponseEnvelope::bailianInstruction() {
    return QStringLiteral(
        "Return the final response as a JSON object with exactly two fields: \"completion\" (\"succeeded\" "
        "or "
        "\"waiting_for_user\") and \"markdown\" (a string). Use waiting_for_user only when the user must "
        "provide "
        "missing information before the Work can continue. Put the complete user-visible Markdown response "
        "in "
        "markdown. For context compaction, put the requested summary in markdown. Use native function calls "
        "when "
        "tools are needed; do not encode tool calls in the JSON response.");
}
