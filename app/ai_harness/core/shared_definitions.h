#pragma once

#include "utils/json_value.h"

#include <QStringList>
#include <optional>
#include <vector>

// What the form runtime knows about a form entry beyond its JSON: the catalogue the
// form declares. A declared entry's declaration is built from this catalogue, so it
// stays the same whatever state the draft is in.
struct FormDeclaredCatalog {
    JsonObject fields;    // field name -> declared field entry
    JsonObject lists;     // list key -> {"row_catalog": {...}, "lists": {...}}
    JsonObject creation;  // creation facts; left out of the declaration when empty
    std::optional<QString> variant;
};

// Splits form and query results into a shared declaration (the structure) and an
// instance (values and state) that points at it with "definition". Pure functions
// over JSON; the input is never changed.
class SharedDefinitions {
public:
    // Compact JSON with every object's keys sorted by UTF-16 code units.
    static QString canonical(const JsonValue& value);
    // The JSON object a stored output holds; nullopt for broken JSON or another value.
    static std::optional<JsonObject> decodeOutput(QStringView text);

    // `declared` is aligned with the "forms" list: an entry with a catalogue is a
    // declared form entry. Unchanged when "forms" is not a list.
    static JsonObject forms(const JsonObject& result,
                            const std::vector<std::optional<FormDeclaredCatalog>>& declared = {});
    // Unchanged when "query" is not an object.
    static JsonObject query(const JsonObject& result);
    // `forms`, then every field entry (of "fields" and of the row catalogues of the
    // declared child lists) gets each of `keys` set to false: the largest form a result can take.
    static JsonObject formBudget(const JsonObject& result, const QStringList& keys,
                                 const std::vector<std::optional<FormDeclaredCatalog>>& declared = {});

    // "pending:" and the SHA-256 of the canonical declaration content (without "definition").
    static QString pendingIdentity(const JsonObject& content);
    static QString sha256Hex(const QString& text);

    static const QStringList& formDefinitionKeys();
    static const QStringList& fieldStateKeys();
    static const QStringList& queryDefinitionKeys();
};
