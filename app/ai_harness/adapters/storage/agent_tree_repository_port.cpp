#include "ai_harness/adapters/storage/agent_tree_repository_port.h"

#include "utils/json_writer.h"

const QString kAgentEventOversizedDelivery = QStringLiteral("rejected:oversized");

bool isOversizedAgentEvent(const AgentEvent& event) {
    return JsonWriter::writeUtf8(JsonValue(event.projection())).size() > kAgentEventPageBytes;
}
