#pragma once

#include "utils/json_value.h"

#include <QHash>
#include <QString>

// The declarations and operation descriptions one work has already shown to the
// model. Rebuilt by replaying the work's stored results in order; never stored.
// Every failure is a FormatException with a fixed text; a failed publish leaves
// the index as it was.
class SharedDefinitionIndex {
public:
    // A new result: pending declarations get sequential "D<n>" identities, and what
    // the work has seen already is dropped from it.
    JsonObject publish(const JsonObject& result);
    // A stored result of the work's history (must hold no pending identity).
    JsonObject replay(const JsonObject& result);
    JsonObject apply(const JsonObject& result, bool commitOperationDefinitions, bool replay);
    // Publishes the result, then rebuilds every instance in its full form.
    JsonObject expand(const JsonObject& result);

    // identity -> declaration, in publication order.
    const JsonObject& definitions() const { return _state.definitions; }
    // operation id -> canonical text of the description last shown.
    const QHash<QString, QString>& operationDefinitions() const { return _state.operationDefinitions; }

    // An instance (form entry or query) against its declaration.
    static void validateInstance(const JsonObject& instance, const JsonObject& declaration);
    static void validateFields(const JsonObject& declared, const JsonValue& instance, bool valuesRequired);
    static void validateOperationFacts(const JsonObject& description);

private:
    struct State {
        JsonObject definitions;
        QHash<QString, QString> contents;  // identity -> canonical content without "definition"
        QHash<QString, QString> operationDefinitions;
        qint64 highestOrdinal = 0;
    };
    static JsonObject publishInto(State& state, const JsonObject& result, bool replay);

    State _state;
};
