#include "components/desktop/product/editor_interaction/node_import.h"

qint64 nodeImportRequestValue(NodeImportMode mode) {
    return qint64(mode);
}

NodeImportMode nodeImportModeFromRequestValue(qint64 value) {
    for (NodeImportMode mode : {NodeImportMode::reference, NodeImportMode::deepCopy,
                                NodeImportMode::sharedNodeHiddenPredecessors}) {
        if (nodeImportRequestValue(mode) == value)
            return mode;
    }
    return NodeImportMode::reference;
}

bool NodeImportModeOptions::allows(NodeImportMode mode) const {
    switch (mode) {
        case NodeImportMode::reference:
            return referenceAllowed;
        case NodeImportMode::deepCopy:
            return deepCopyAllowed;
        case NodeImportMode::sharedNodeHiddenPredecessors:
            return sharedAllowed;
    }
    return false;
}

std::optional<NodeImportMode> NodeImportModeOptions::initialMode() const {
    if (allows(defaultMode))
        return defaultMode;
    for (NodeImportMode mode : {NodeImportMode::reference, NodeImportMode::deepCopy,
                                NodeImportMode::sharedNodeHiddenPredecessors}) {
        if (allows(mode))
            return mode;
    }
    return std::nullopt;
}

void NodeImportRequest::selectMode(NodeImportMode mode) {
    if (options.allows(mode))
        parame.insert(QStringLiteral("mode"), JsonValue(nodeImportRequestValue(mode)));
}

NodeImportMode NodeImportRequest::selectedMode() const {
    const JsonValue& mode = parame.value(QStringLiteral("mode"));
    return mode.isNumber() ? nodeImportModeFromRequestValue(mode.toNumber().toInt())
                           : NodeImportMode::reference;
}
