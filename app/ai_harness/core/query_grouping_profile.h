#pragma once

#include "ai_harness/core/query_definition.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// A field offered for grouping.
struct QueryGroupingField {
    QString field;
    QString label;
    QString description;

    JsonObject observation() const;  // {"field", "label", "description"}
};

// A column that appears only when all its dimensions are grouped by.
struct QueryGroupingConditionalObservation {
    QueryGroupingField field;
    QStringList requiresDimensions;

    JsonObject observation() const;  // the field's observation and "requires_dimensions"
};

// One page of grouped results.
class QueryGroupedPage {
public:
    QueryGroupedPage(QStringList columns, QList<JsonArray> rows, qint64 total);

    const QStringList& columns() const { return _columns; }
    const QList<JsonArray>& rows() const { return _rows; }
    qint64 total() const { return _total; }
    // The four notes every grouped page carries.
    const QStringList& notes() const;

private:
    QStringList _columns;
    QList<JsonArray> _rows;
    qint64 _total;
};

// The source that reads grouped pages from the server.
class QueryGroupedListExecutor {
public:
    virtual ~QueryGroupedListExecutor() = default;
    virtual QCoro::Task<QueryGroupedPage> groupedList(const QueryDefinition& definition,
                                                      const QStringList& groupBy, qint64 offset, qint64 limit,
                                                      const TurnCancellationToken& cancellation,
                                                      CapabilityExecutionContext& context) = 0;
};

// Which dimensions the model may group a query's records by, and the columns that follow.
class QueryGroupingProfile {
public:
    // ArgumentError "Invalid Query grouping profile" when a rule fails.
    QueryGroupingProfile(QString version, QList<QueryGroupingField> dimensions,
                         QList<QueryGroupingField> mandatoryDimensions,
                         QList<QueryGroupingField> fixedMeasures,
                         QList<QueryGroupingConditionalObservation> conditionalObservations,
                         QStringList executionNotes, std::shared_ptr<QueryGroupedListExecutor> executor);

    // The processing-record profile (version "processing-record-grouping-v1").
    static QueryGroupingProfile processingRecord(std::shared_ptr<QueryGroupedListExecutor> executor);
    // The names no grouping field or grouped column may use, nor any key inside a grouped row.
    static bool isReservedFieldName(QStringView name);

    const QString& version() const { return _version; }
    const QList<QueryGroupingField>& dimensions() const { return _dimensions; }
    const std::shared_ptr<QueryGroupedListExecutor>& executor() const { return _executor; }

    JsonObject observation() const;
    // The dimension names in profile order; CapabilityFailure invalid_arguments (confirmed) for
    // anything but 1 to 10 distinct selectable dimension names.
    QStringList normalizeGroupBy(const JsonValue& value) const;
    // Group-by, mandatory dimensions, fixed measures, then the conditional columns that apply.
    QStringList outputColumnsFor(const QStringList& groupBy) const;
    // The runtime's checks of a grouped page; CapabilityFailure java_protocol_error.
    void checkPage(const QueryGroupedPage& page, const QStringList& normalizedGroupBy, qint64 offset,
                   qint64 limit) const;

private:
    QString _version;
    QList<QueryGroupingField> _dimensions;
    QList<QueryGroupingField> _mandatoryDimensions;
    QList<QueryGroupingField> _fixedMeasures;
    QList<QueryGroupingConditionalObservation> _conditionalObservations;
    QStringList _executionNotes;
    std::shared_ptr<QueryGroupedListExecutor> _executor;
};

// Binds a query operation to what serves it.
class QueryOperationRegistration {
public:
    // ArgumentError "Invalid Query operation registration" for an empty contract version or a
    // source-scope executor given exactly when the operation takes no source; "Invalid Query root
    // operation registrations" for repeated root ids.
    QueryOperationRegistration(std::shared_ptr<QueryAdapter> queryAdapter,
                               QueryOperationDefinition definition, QString contractVersion,
                               QuerySourceScopeExecutor sourceScopeExecutor = {},
                               QStringList rootBoundOperationIds = {},
                               std::optional<QueryGroupingProfile> groupingProfile = std::nullopt);

    const std::shared_ptr<QueryAdapter>& queryAdapter() const { return _queryAdapter; }
    const QueryOperationDefinition& definition() const { return _definition; }
    const QString& contractVersion() const { return _contractVersion; }
    const QuerySourceScopeExecutor& sourceScopeExecutor() const { return _sourceScopeExecutor; }
    const QStringList& rootBoundOperationIds() const { return _rootBoundOperationIds; }
    const std::optional<QueryGroupingProfile>& groupingProfile() const { return _groupingProfile; }
    // "list", then "summary" and "grouped_list" when offered.
    QStringList resultModes() const;

private:
    std::shared_ptr<QueryAdapter> _queryAdapter;
    QueryOperationDefinition _definition;
    QString _contractVersion;
    QuerySourceScopeExecutor _sourceScopeExecutor;
    QStringList _rootBoundOperationIds;
    std::optional<QueryGroupingProfile> _groupingProfile;
};
