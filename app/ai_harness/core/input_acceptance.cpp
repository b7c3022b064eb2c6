#include "ai_harness/core/input_acceptance.h"

#include <algorithm>

const QString& InputAcceptance::contractWord() {
    static const QString word = QStringLiteral("registered-equivalence-v1");
    return word;
}

InputAcceptance::InputAcceptance(std::vector<std::pair<QString, QString>> offeredTools)
    : _offeredTools(std::move(offeredTools)) {}

std::optional<QString> InputAcceptance::providerNameFor(QStringView capabilityId) const {
    for (const auto& [id, name] : _offeredTools) {
        if (id == capabilityId)
            return name;
    }
    return std::nullopt;
}

void InputAcceptance::hit(const QString& path, const QString& rule) {
    const auto pair = std::make_pair(path, rule);
    if (std::find(_hits.begin(), _hits.end(), pair) == _hits.end())
        _hits.push_back(pair);
}

JsonArray InputAcceptance::hits() const {
    JsonArray list;
    for (const auto& [path, rule] : _hits) {
        JsonObject hit;
        hit.appendUnique(QStringLiteral("path"), path);
        hit.appendUnique(QStringLiteral("rule"), rule);
        list.append(std::move(hit));
    }
    return list;
}

QString InputAcceptance::outcome() const {
    return _hits.empty() ? QStringLiteral("canonical") : QStringLiteral("normalized");
}
