#pragma once

#include "ai_harness/core/input_type.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// One named field of an input contract. Built by name and type, then copy-and-set:
//   InputField("reason", text).clearable().describedAs("关闭理由；…")
class InputField {
public:
    using Editable = std::function<bool(const InputEnvironment&)>;

    InputField(QString name, InputTypePtr type);

    const QString& name() const { return _name; }
    const InputTypePtr& type() const { return _type; }
    bool isRequired() const { return _required; }
    bool isClearable() const { return _clearable; }
    bool blanksClear() const { return _blankMeansClear; }
    const std::optional<QString>& description() const { return _description; }
    bool hasDefault() const { return _hasDefault; }
    const JsonValue& defaultValue() const { return _default; }
    // False when the field may not be given at all in this environment.
    bool isEditable(const InputEnvironment& environment) const {
        return !_editable || _editable(environment);
    }

    // Must be given when the input creates something.
    InputField required(bool value = true) const;
    // May be given as null (or as an empty text, with blankMeansClear) to clear the value.
    InputField clearable(bool value = true) const;
    InputField blankMeansClear(bool value = true) const;
    InputField describedAs(QString description) const;
    // Applied when the input creates something and the field is absent.
    InputField withDefault(JsonValue value) const;
    InputField editableWhen(Editable editable) const;

private:
    QString _name;
    InputTypePtr _type;
    bool _required = false;
    bool _clearable = false;
    bool _blankMeansClear = false;
    std::optional<QString> _description;
    bool _hasDefault = false;
    JsonValue _default;
    Editable _editable;
};

// The validated fields of one evaluation, the rejections of single fields (in field order) and
// the normalised raw value of every given or defaulted field whose normalisation succeeded.
struct InputEvaluation {
    ValidatedInput input;
    QList<InputRejection> rejections;
    JsonObject normalized;
};

// The declared input of one agent operation: its fields and byte bounds. Validates the raw
// object the model sent field by field, so that every bad field is reported at once.
class InputContract {
public:
    static constexpr qint64 kDefaultBytes = 16384;

    // ArgumentError "Invalid InputContract fields" for a byte bound below 1, a transport bound
    // below the input bound, a repeated field name or a name that is no identifier.
    explicit InputContract(QList<InputField> fields, qint64 maxInputBytes = kDefaultBytes,
                           qint64 transportBytes = kDefaultBytes);

    const QList<InputField>& fields() const;
    const InputField* field(QStringView name) const;
    qint64 maxInputBytes() const;
    qint64 transportBytes() const;

    // Faults of the whole input ("registered_object", "input_byte_limit", "unknown_field") are
    // thrown; faults of single fields are collected. Without `create` absent fields stay absent.
    InputEvaluation evaluate(const JsonValue& raw, const InputEnvironment& environment, bool create,
                             const QString& path = QStringLiteral("input")) const;
    // The validated input; throws the first rejection.
    ValidatedInput parse(const JsonValue& raw, const InputEnvironment& environment, bool create = false,
                         const QString& path = QStringLiteral("input")) const;
    // A nested object with each known field normalised and every other key copied unchanged.
    JsonObject normalizeFields(const JsonValue& raw, const InputEnvironment& environment,
                               const QString& path) const;

    // SHA-256 (64 lower-case hex digits) of the contract's rules.
    const QString& identity() const;
    // One description per field, in declaration order.
    JsonArray describe() const;
    // {} or {"input_value": fact}: what a stored field value contributes to a form's current state.
    JsonObject submissionFact(QStringView fieldName, const JsonValue& value) const;
    // The distinct published reference texts a raw input mentions, in the order first found.
    QStringList referenceLocators(const JsonValue& raw, const InputEnvironment& environment) const;

private:
    struct Data;
    std::shared_ptr<const Data> _data;
};

using InputContractPtr = std::shared_ptr<const InputContract>;
