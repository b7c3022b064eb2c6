#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// Which equivalent input forms one capability call had accepted, and where (a reference given as
// plain text, a number given for a decimal, a label given for a choice). The harness creates one
// per executed call and hands it down with the call; input types record into the one they are
// given and record nothing when there is none.
class InputAcceptance {
public:
    // The contract word of the acceptance event and of input-contract identities.
    static const QString& contractWord();  // "registered-equivalence-v1"

    // `offeredTools`: capability id -> provider name of that tool in the work's contract.
    explicit InputAcceptance(std::vector<std::pair<QString, QString>> offeredTools = {});

    static bool allowsEquivalence() { return true; }

    const std::vector<std::pair<QString, QString>>& offeredTools() const { return _offeredTools; }
    // The provider name of an offered tool ("form.create" -> its name), nullopt when not offered.
    std::optional<QString> providerNameFor(QStringView capabilityId) const;

    // Adds a (path, rule) pair; a pair already recorded stays where it was.
    void hit(const QString& path, const QString& rule);
    // [{"path", "rule"}] in the order first recorded.
    JsonArray hits() const;
    bool hasHits() const { return !_hits.empty(); }
    // "normalized" with at least one hit, else "canonical".
    QString outcome() const;

private:
    std::vector<std::pair<QString, QString>> _offeredTools;
    std::vector<std::pair<QString, QString>> _hits;
};
