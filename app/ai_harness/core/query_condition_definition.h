#pragma once

#include "ai_harness/core/business_resolution.h"
#include "ai_harness/core/input_type.h"
#include "ai_harness/core/input_value.h"
#include "utils/json_value.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// One option of a finite or dictionary condition.
struct QueryFiniteOption {
    QString value;
    QString text;

    JsonObject observation() const {
        return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
    }
    bool operator==(const QueryFiniteOption& other) const = default;
};

// Dictionary key -> the dictionary's current options, as the adapter loaded them for one evaluation.
using QueryDictionaries = QMap<QString, QList<QueryFiniteOption>>;

// A refused condition value, sort or field: raised by normalisation, collected by the catalogue.
class QueryCatalogIssue : public std::exception {
public:
    QueryCatalogIssue(QString field, QString code, QString message,
                      std::optional<QList<JsonObject>> candidates = std::nullopt,
                      std::optional<bool> more = std::nullopt);

    const QString& field() const { return _field; }
    const QString& code() const { return _code; }
    const QString& message() const { return _message; }
    // {"field", "code", "message"}, then "candidates" and "more" when present.
    JsonObject observation() const;
    const char* what() const noexcept override { return "QueryCatalogIssue"; }

private:
    QString _field;
    QString _code;
    QString _message;
    std::optional<QList<JsonObject>> _candidates;
    std::optional<bool> _more;
};

// A normalised condition: what the model sees and what is compiled and stored.
struct NormalizedQueryCondition {
    QString op;
    JsonValue observationValue;
    JsonValue privateValue;

    JsonObject observation() const;         // {"operator", "value": observation value}
    JsonObject privateObservation() const;  // {"operator", "value": private value}
};

// Writes the server parameters of one normalised condition.
using QueryConditionCompiler = std::function<JsonObject(const QString& op, const JsonValue& privateValue)>;

// One condition a query accepts. Immutable.
class QueryConditionDefinition {
public:
    virtual ~QueryConditionDefinition() = default;

    const QString& name() const { return _name; }
    const QString& label() const { return _label; }
    const QString& defaultOperator() const { return _defaultOperator; }
    const QStringList& operators() const { return _operators; }
    JsonObject compile(const QString& op, const JsonValue& privateValue) const {
        return _compile(op, privateValue);
    }

    virtual QString kind() const = 0;
    virtual QStringList supportedOperators() const = 0;
    virtual std::optional<QString> valueGuidance() const { return std::nullopt; }
    virtual std::optional<BusinessResolverKey> resolverKey() const { return std::nullopt; }
    virtual std::optional<QString> dictionaryKey() const { return std::nullopt; }
    bool isBusiness() const { return resolverKey().has_value(); }

    // ArgumentError "Invalid Query condition definition: " + name.
    void validate() const;
    // What the model is told about the condition.
    virtual JsonObject observation() const;
    virtual JsonObject observationFor(const QueryDictionaries& dictionaries) const;
    // The type that parses a raw operand for this operator.
    InputTypePtr inputType(const QString& op, const QueryDictionaries& dictionaries) const;
    // The parsed operand; exact decimals become their texts. Throws InputRejection.
    InputValue parseOperand(const QString& op, const JsonValue& value, const QueryDictionaries& dictionaries,
                            const InputEnvironment& environment) const;
    // Throws QueryCatalogIssue.
    NormalizedQueryCondition normalize(const QString& op, const JsonValue& value) const;
    virtual NormalizedQueryCondition normalizeFor(
        const QString& op, const InputValue& value, const QueryDictionaries& dictionaries,
        const std::shared_ptr<BusinessResolutionSession>& session) const;

protected:
    QueryConditionDefinition(QueryConditionCompiler compile, QString defaultOperator, QString name,
                             QString label, QStringList operators);
    virtual InputTypePtr itemType(const QString& op, const QueryDictionaries& dictionaries) const;
    virtual JsonValue normalizeValue(const QString& op, const JsonValue& value) const;
    virtual bool validateKind() const { return true; }
    [[noreturn]] void issue(const char* code, const char* message) const;
    [[noreturn]] void invalidValue(const char* message) const { issue("invalid_value", message); }
    void requireOperator(const QString& op) const;

private:
    QueryConditionCompiler _compile;
    QString _defaultOperator;
    QString _name;
    QString _label;
    QStringList _operators;
};

using QueryConditionPtr = std::shared_ptr<const QueryConditionDefinition>;

class TextQueryConditionDefinition : public QueryConditionDefinition {
public:
    TextQueryConditionDefinition(QueryConditionCompiler compile, QString defaultOperator, QString name,
                                 QString label, QStringList operators);
    QString kind() const override { return QStringLiteral("text"); }
    QStringList supportedOperators() const override;
    std::optional<QString> valueGuidance() const override;

protected:
    JsonValue normalizeValue(const QString& op, const JsonValue& value) const override;
};

class MonthQueryConditionDefinition : public QueryConditionDefinition {
public:
    MonthQueryConditionDefinition(QueryConditionCompiler compile, QString defaultOperator, QString name,
                                  QString label, QStringList operators);
    QString kind() const override { return QStringLiteral("month"); }
    QStringList supportedOperators() const override;
    std::optional<QString> valueGuidance() const override;

protected:
    JsonValue normalizeValue(const QString& op, const JsonValue& value) const override;
};

class DateQueryConditionDefinition : public QueryConditionDefinition {
public:
    DateQueryConditionDefinition(QueryConditionCompiler compile, QString defaultOperator, QString name,
                                 QString label, QStringList operators);
    QString kind() const override { return QStringLiteral("date"); }
    QStringList supportedOperators() const override;

protected:
    InputTypePtr itemType(const QString& op, const QueryDictionaries& dictionaries) const override;
    JsonValue normalizeValue(const QString& op, const JsonValue& value) const override;
};

class DecimalQueryConditionDefinition : public QueryConditionDefinition {
public:
    DecimalQueryConditionDefinition(QueryConditionCompiler compile, QString defaultOperator, QString name,
                                    QString label, QStringList operators);
    QString kind() const override { return QStringLiteral("decimal"); }
    QStringList supportedOperators() const override;
    std::optional<QString> valueGuidance() const override;

protected:
    InputTypePtr itemType(const QString& op, const QueryDictionaries& dictionaries) const override;
    JsonValue normalizeValue(const QString& op, const JsonValue& value) const override;
};

class BooleanQueryConditionDefinition : public QueryConditionDefinition {
public:
    BooleanQueryConditionDefinition(QueryConditionCompiler compile, QString name, QString label,
                                    bool allowsFalse = true);
    QString kind() const override { return QStringLiteral("boolean"); }
    QStringList supportedOperators() const override;
    std::optional<QString> valueGuidance() const override;
    bool allowsFalse() const { return _allowsFalse; }

protected:
    InputTypePtr itemType(const QString& op, const QueryDictionaries& dictionaries) const override;
    JsonValue normalizeValue(const QString& op, const JsonValue& value) const override;

private:
    bool _allowsFalse;
};

class DictionaryQueryConditionDefinition : public QueryConditionDefinition {
public:
    DictionaryQueryConditionDefinition(QueryConditionCompiler compile, QString dictionaryKey, QString name,
                                       QString label, QStringList operators);
    QString kind() const override { return QStringLiteral("dictionary"); }
    QStringList supportedOperators() const override;
    std::optional<QString> valueGuidance() const override;
    std::optional<QString> dictionaryKey() const override { return _dictionaryKey; }
    JsonObject observationFor(const QueryDictionaries& dictionaries) const override;
    NormalizedQueryCondition normalizeFor(
        const QString& op, const InputValue& value, const QueryDictionaries& dictionaries,
        const std::shared_ptr<BusinessResolutionSession>& session) const override;

protected:
    InputTypePtr itemType(const QString& op, const QueryDictionaries& dictionaries) const override;
    bool validateKind() const override;

private:
    QString _dictionaryKey;
};

class FiniteOptionQueryConditionDefinition : public QueryConditionDefinition {
public:
    FiniteOptionQueryConditionDefinition(QueryConditionCompiler compile, QString name, QString label,
                                         QList<QueryFiniteOption> options, QStringList operators);
    QString kind() const override { return QStringLiteral("finite_option"); }
    QStringList supportedOperators() const override;
    const QList<QueryFiniteOption>& options() const { return _options; }
    JsonObject observation() const override;

protected:
    InputTypePtr itemType(const QString& op, const QueryDictionaries& dictionaries) const override;
    JsonValue normalizeValue(const QString& op, const JsonValue& value) const override;
    bool validateKind() const override;

private:
    QList<QueryFiniteOption> _options;
};

class BusinessQueryConditionDefinition : public QueryConditionDefinition {
public:
    static constexpr const char* kDefaultSelectionGuidance = "使用当前业务对象的唯一名称或可用业务编码";

    BusinessQueryConditionDefinition(
        QueryConditionCompiler compile, QString defaultOperator, QString name, QString label,
        QStringList operators, BusinessResolverKey resolverKey,
        QString selectionGuidance = QString::fromUtf8(kDefaultSelectionGuidance));
    QString kind() const override { return QStringLiteral("business"); }
    QStringList supportedOperators() const override;
    std::optional<QString> valueGuidance() const override;
    std::optional<BusinessResolverKey> resolverKey() const override { return _resolverKey; }
    const QString& selectionGuidance() const { return _selectionGuidance; }
    NormalizedQueryCondition normalizeFor(
        const QString& op, const InputValue& value, const QueryDictionaries& dictionaries,
        const std::shared_ptr<BusinessResolutionSession>& session) const override;
    // A captured condition checked against the current objects again (step R).
    virtual NormalizedQueryCondition refreshFromPrivate(
        const QString& op, const JsonValue& privateValue,
        const std::shared_ptr<BusinessResolutionSession>& session) const;

protected:
    InputTypePtr itemType(const QString& op, const QueryDictionaries& dictionaries) const override;
    BusinessSelectionResult select(const InputValue& value,
                                   const std::shared_ptr<BusinessResolutionSession>& session) const;

private:
    BusinessResolverKey _resolverKey;
    QString _selectionGuidance;
};

class ProductQueryConditionDefinition : public BusinessQueryConditionDefinition {
public:
    explicit ProductQueryConditionDefinition(QueryConditionCompiler compile,
                                             QStringList operators = {QStringLiteral("equals"),
                                                                      QStringLiteral("one_of"),
                                                                      QStringLiteral("contains")});
    QString kind() const override { return QStringLiteral("product"); }
    QStringList supportedOperators() const override;
    NormalizedQueryCondition normalizeFor(
        const QString& op, const InputValue& value, const QueryDictionaries& dictionaries,
        const std::shared_ptr<BusinessResolutionSession>& session) const override;
    NormalizedQueryCondition refreshFromPrivate(
        const QString& op, const JsonValue& privateValue,
        const std::shared_ptr<BusinessResolutionSession>& session) const override;

protected:
    InputTypePtr itemType(const QString& op, const QueryDictionaries& dictionaries) const override;

private:
    NormalizedQueryCondition fragment(const QString& op, const JsonValue& value) const;
};
