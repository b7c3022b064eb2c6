#pragma once

#include "utils/json_value.h"

#include <QString>
#include <array>
#include <optional>

// How copied nodes come into the target product; the request value is the import's "mode".
enum class NodeImportMode { reference = 0, deepCopy = 1, sharedNodeHiddenPredecessors = 2 };

qint64 nodeImportRequestValue(NodeImportMode mode);
// `reference` for a value that is no mode's.
NodeImportMode nodeImportModeFromRequestValue(qint64 value);

struct NodeImportModeOptions {
    NodeImportMode defaultMode = NodeImportMode::reference;
    bool referenceAllowed = true;
    bool deepCopyAllowed = true;
    bool sharedAllowed = true;

    bool allows(NodeImportMode mode) const;
    // The mode the dialog starts with: the default when allowed, else the first allowed one.
    std::optional<NodeImportMode> initialMode() const;
};

// The import confirmation in progress.
struct NodeImportRequest {
    QString path;
    JsonObject parame;
    QString title;
    QString message;
    NodeImportModeOptions options;

    // Only an allowed mode is taken.
    void selectMode(NodeImportMode mode);
    NodeImportMode selectedMode() const;
};
