#include "ai_harness/core/text_input_type.h"

#include "ai_harness/core/agent_text.h"

namespace {

bool textInputTypeReservedCharacter(char16_t c) {
    switch (c) {
        case u'\\':
        case u'/':
        case u':':
        case u'<':
        case u'>':
        case u'"':
        case u'|':
        case u'?':
        case u'*':
            return true;
        default:
            return c <= 0x1F || c == 0x7F;
    }
}

}  // namespace

TextInputType::TextInputType(qsizetype maxLength) : _maxLength(maxLength) {}

QString TextInputType::category() const {
    return QStringLiteral("text");
}

JsonObject TextInputType::identity() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("max_length"), qint64(_maxLength));
    return json;
}

InputValue TextInputType::parse(const JsonValue& value, const InputEnvironment&, const QString& path) const {
    const QString* text = value.asString();
    if (!text || text->size() > _maxLength)
        reject(path, QStringLiteral("text"));
    return JsonValue(*text);
}

bool TextInputType::acceptsCanonicalShape(const JsonValue& value) const {
    return value.isString();
}

SafeDocumentNameInputType::SafeDocumentNameInputType(QString extension)
    : TextInputType(kMaxLength), _extension(std::move(extension)) {}

JsonObject SafeDocumentNameInputType::identity() const {
    JsonObject json = TextInputType::identity();
    json.appendUnique(QStringLiteral("extension"), _extension);
    json.appendUnique(QStringLiteral("safe_display_name"), true);
    return json;
}

InputValue SafeDocumentNameInputType::parse(const JsonValue& value, const InputEnvironment&,
                                            const QString& path) const {
    const QString* text = value.asString();
    const auto fail = [&] { reject(path, QStringLiteral("safe_document_name")); };
    if (!text || text->isEmpty() || AgentText::trimmed(*text) != *text || text->size() > kMaxLength)
        fail();
    const QString suffix = QStringLiteral(".") + _extension;
    if (!text->endsWith(suffix) || text->startsWith(u'.') || text->contains(QStringLiteral("..")))
        fail();
    for (const QChar c : *text) {
        if (textInputTypeReservedCharacter(c.unicode()))
            fail();
    }
    return JsonValue(*text);
}

BusinessViewTargetTextInputType::BusinessViewTargetTextInputType(qsizetype maxLength)
    : TextInputType(maxLength) {}

JsonObject BusinessViewTargetTextInputType::identity() const {
    JsonObject json = TextInputType::identity();
    json.appendUnique(QStringLiteral("nonblank"), true);
    json.appendUnique(QStringLiteral("trim"), true);
    return json;
}

InputValue BusinessViewTargetTextInputType::parse(const JsonValue& value, const InputEnvironment& environment,
                                                  const QString& path) const {
    TextInputType::parse(value, environment, path);
    const QString trimmed = AgentText::trimmed(value.toString());
    if (trimmed.isEmpty())
        reject(path, QStringLiteral("nonempty_text"));
    return JsonValue(trimmed);
}
