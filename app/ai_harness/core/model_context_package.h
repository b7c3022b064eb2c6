#pragma once

#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <variant>

// The least of the provider side's model context that the core needs: ordered input items, each
// a message or a replayed model item.
enum class ModelContextRole { instruction, system, user, assistant };

struct ModelContextMessage {
    ModelContextRole role = ModelContextRole::user;
    QString text;

    bool operator==(const ModelContextMessage& other) const = default;
};

// A model item replayed from the work's history, as its JSON.
struct ModelContextReplayItem {
    JsonObject item;
    // The replay fingerprint of the provider profile that produced the item.
    QString sourcePolicyFingerprint = {};

    bool operator==(const ModelContextReplayItem& other) const = default;
};

using ModelContextInputItem = std::variant<ModelContextMessage, ModelContextReplayItem>;

struct ModelContextPackage {
    QList<ModelContextInputItem> items;

    // The messages among the items, in order.
    QList<ModelContextMessage> messages() const {
        QList<ModelContextMessage> out;
        for (const auto& item : items) {
            if (const auto* message = std::get_if<ModelContextMessage>(&item))
                out << *message;
        }
        return out;
    }
};
