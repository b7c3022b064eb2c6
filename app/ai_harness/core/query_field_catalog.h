#pragma once

#include "ai_harness/core/query_condition_definition.h"
#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// A sort field a query accepts.
struct QuerySortDefinition {
    QString name;
    QString label;
    QStringList directions;  // distinct, each "asc" or "desc"
    std::function<JsonObject(const QString& direction)> compile;
};

// The outcome of one create or update request against a query's current state. Every member
// is a deep copy of its own.
struct QueryFieldCatalogEvaluation {
    JsonObject conditions;
    JsonObject privateConditions;
    JsonArray sort;
    JsonObject parameters;
    JsonArray issues;
};

// The conditions and sort fields one query operation accepts: what the model is told, how a
// request is applied in part (refused changes become issues), and how the result compiles.
class QueryFieldCatalog {
public:
    // ArgumentError for an empty or invalid catalogue (texts of the definitions' rules).
    QueryFieldCatalog(QList<QueryConditionPtr> conditions, QList<QuerySortDefinition> sorts,
                      std::optional<QList<BusinessResolverKey>> businessResolvers = std::nullopt);

    struct EvaluateOptions {
        std::shared_ptr<BusinessResolutionSession> businessSession = {};
        JsonObject currentPrivateConditions = {};
        JsonArray currentSort = {};
        QueryDictionaries dictionaries = {};
        InputEnvironment environment = {};
    };
    QueryFieldCatalogEvaluation evaluate(const JsonObject& changes, const JsonObject& currentConditions,
                                         bool isNew, const std::optional<JsonValue>& sortRequest,
                                         const EvaluateOptions& options) const;

    const QList<QueryConditionPtr>& conditions() const { return _conditions; }
    const QList<QuerySortDefinition>& sorts() const { return _sorts; }
    JsonObject availableConditions() const;
    JsonObject availableConditionsFor(const QueryDictionaries& dictionaries) const;
    JsonObject availableSortFields() const;
    QList<BusinessResolverKey> businessResolverKeys() const;
    QStringList dictionaryKeys() const;
    // Checks every {"ref"} inside the request's conditions; throws CapabilityFailure or InputRejection.
    void validateInputReferences(const JsonValue& rawConditions, const InputEnvironment& environment) const;

private:
    QueryConditionPtr condition(const QString& name) const;
    const QuerySortDefinition* sort(const QString& name) const;
    JsonObject compile(const JsonObject& conditions, const JsonObject& privateConditions,
                       const JsonArray& sort) const;

    QList<QueryConditionPtr> _conditions;
    QList<QuerySortDefinition> _sorts;
};
