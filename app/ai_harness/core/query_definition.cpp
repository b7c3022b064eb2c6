#include "ai_harness/core/query_definition.h"

#include "ai_harness/core/capability_failure.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QSet>

namespace {

// A deep JSON copy (encode, then decode), so no container is shared between copies.
JsonValue queryDefinitionDeepCopy(const JsonValue& value) {
    return JsonReader::parse(JsonWriter::write(value));
}

JsonObject queryDefinitionDeepCopy(const JsonObject& value) {
    return queryDefinitionDeepCopy(JsonValue(value)).toObject();
}

JsonArray queryDefinitionDeepCopy(const JsonArray& value) {
    return queryDefinitionDeepCopy(JsonValue(value)).toArray();
}

[[noreturn]] void queryDefinitionProtocolError() {
    throw CapabilityFailure(QStringLiteral("java_protocol_error"));
}

}  // namespace

QueryDefinition::QueryDefinition(JsonObject conditions, JsonObject compiledParameters, JsonArray sort,
                                 JsonObject privateConditions,
                                 std::shared_ptr<const QuerySourceScope> sourceScope)
    : _conditions(std::move(conditions))
    , _privateConditions(std::move(privateConditions))
    , _sort(std::move(sort))
    , _compiledParameters(std::move(compiledParameters))
    , _sourceScope(std::move(sourceScope)) {}

JsonObject QueryDefinition::parameters() const {
    if (_frozenParameters)
        return *_frozenParameters;
    if (_sourceScope) {
        if (auto narrowed = _sourceScope->applyParameters(_compiledParameters))
            return *narrowed;
    }
    return _compiledParameters;
}

QueryDefinition QueryDefinition::withSourceScope(std::shared_ptr<const QuerySourceScope> scope) const {
    return QueryDefinition(_conditions, _compiledParameters, _sort, _privateConditions, std::move(scope));
}

QueryDefinition QueryDefinition::snapshot() const {
    QueryDefinition copy(queryDefinitionDeepCopy(_conditions), queryDefinitionDeepCopy(_compiledParameters),
                         queryDefinitionDeepCopy(_sort), queryDefinitionDeepCopy(_privateConditions),
                         _sourceScope);
    copy._frozenParameters = queryDefinitionDeepCopy(parameters());
    return copy;
}

JsonObject QueryDefinition::observation() const {
    return {{QStringLiteral("conditions"), queryDefinitionDeepCopy(_conditions)},
            {QStringLiteral("sort"), queryDefinitionDeepCopy(_sort)}};
}

QueryPage QueryPage::withTotal(QList<QueryRow> rows, qint64 total, OnPublished onPublished,
                               std::optional<QStringList> resultColumns) {
    QueryPage page;
    page._rows = std::move(rows);
    page._total = total;
    page._onPublished = std::move(onPublished);
    page._resultColumns = std::move(resultColumns);
    return page;
}

QueryPage QueryPage::withHasMore(QList<QueryRow> rows, bool hasMore) {
    QueryPage page;
    page._rows = std::move(rows);
    page._hasMore = hasMore;
    return page;
}

bool QueryPage::checkedHasMore(qint64 offset, qint64 limit) const {
    const qint64 count = _rows.size();
    if (count > limit)
        queryDefinitionProtocolError();
    if (_total) {
        if (*_total < 0 || (count == 0 && offset < *_total) || (count > 0 && *_total < offset + count))
            queryDefinitionProtocolError();
    }
    if (_hasMore && *_hasMore && count == 0)
        queryDefinitionProtocolError();
    if (_hasMore)
        return *_hasMore;
    return _total && offset + count < *_total;
}

void checkQueryPageColumns(const QueryPage& page, const QStringList& adapterColumns,
                           const CapabilityReferenceTreeDefinition& tree) {
    const QStringList columns = page.resultColumns() ? *page.resultColumns() : adapterColumns;
    if (columns.isEmpty() || QSet<QString>(columns.begin(), columns.end()).size() != columns.size())
        queryDefinitionProtocolError();
    for (const char16_t* reserved : {u"reference", u"operations", u"calls", u"row_calls"}) {
        if (columns.contains(QString::fromUtf16(reserved)))
            queryDefinitionProtocolError();
    }
    for (const auto& child : tree.childLists()) {
        if (!columns.contains(child.outputKey))
            queryDefinitionProtocolError();
        for (const QueryRow& row : page.rows()) {
            if (row.values.contains(child.outputKey))
                throw CapabilityFailure(QStringLiteral("projection_error"));
        }
    }
}

void checkQuerySummary(const JsonObject& summary) {
    if (!summary.value(u"metrics").isObject() || !summary.value(u"notes").isArray() ||
        summary.contains(u"reference") || summary.contains(u"query"))
        queryDefinitionProtocolError();
}

const EnumTable<QuerySourceInvocationShape>& querySourceInvocationShapes() {
    static const EnumTable<QuerySourceInvocationShape> table{
        {QuerySourceInvocationShape::none, QStringLiteral("none"), 0, {}},
        {QuerySourceInvocationShape::single, QStringLiteral("single"), 1, {}},
        {QuerySourceInvocationShape::directOrSingle, QStringLiteral("directOrSingle"), 2, {}},
    };
    return table;
}
