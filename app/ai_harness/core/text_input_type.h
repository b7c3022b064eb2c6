#pragma once

#include "ai_harness/core/input_type.h"

// Free text of at most `maxLength` UTF-16 code units (the empty text included).
class TextInputType : public ScalarInputType {
public:
    static constexpr qsizetype kDefaultMaxLength = 16384;

    explicit TextInputType(qsizetype maxLength = kDefaultMaxLength);
    qsizetype maxLength() const { return _maxLength; }

    QString category() const override;
    JsonObject identity() const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
    bool acceptsCanonicalShape(const JsonValue& value) const override;

private:
    qsizetype _maxLength;
};

// A file name shown to people: trimmed, at most 180 code units, ending in "." and the extension
// (exact case), without "..", a leading ".", path or reserved characters or control characters.
class SafeDocumentNameInputType : public TextInputType {
public:
    static constexpr qsizetype kMaxLength = 180;

    explicit SafeDocumentNameInputType(QString extension);
    const QString& extension() const { return _extension; }

    JsonObject identity() const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;

private:
    QString _extension;
};

// The target text of a business view: the text rule, then not blank; gives the trimmed text.
class BusinessViewTargetTextInputType : public TextInputType {
public:
    explicit BusinessViewTargetTextInputType(qsizetype maxLength = 200);

    JsonObject identity() const override;
    InputValue parse(const JsonValue& value, const InputEnvironment& environment,
                     const QString& path) const override;
};
