#include "ai_harness/core/harness_ui_response_channel.h"

#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/json_value.h"
#include "utils/json_writer.h"

HarnessUiResponseChannel::HarnessUiResponseChannel(LivenessCheck liveness, RootWorkResolver rootWorkResolver)
    : _liveness(std::move(liveness)), _rootWorkResolver(std::move(rootWorkResolver)) {}

bool HarnessUiResponseChannel::active() {
    if (_closed)
        return false;
    bool alive = false;
    try {
        alive = _liveness();
    } catch (...) {
        alive = false;
    }
    if (!alive)
        close();
    return !_closed;
}

void HarnessUiResponseChannel::close() {
    _closed = true;
    _listeners.clear();
    _delivered.clear();
}

bool HarnessUiResponseChannel::claimDelivery(const QString& type, bool perRoot,
                                             const HarnessUiResponseOrigin& origin,
                                             const QString& objectKey) {
    if (!active() || !_listeners.contains(type))
        return false;
    // A JSON array keeps the parts apart whatever characters they hold.
    const JsonArray parts = perRoot ? JsonArray{type, origin.rootWorkId, objectKey}
                                    : JsonArray{type, origin.workId, origin.turnId, origin.callId, objectKey};
    const QString key = JsonWriter::write(JsonValue(parts));
    if (_delivered.contains(key))
        return false;
    _delivered.insert(key);
    return true;
}

void HarnessUiResponseChannel::deliver(const QString& type, const std::any& response) {
    // A copy: a listener may cancel subscriptions while the delivery runs.
    const QList<Listener> listeners = _listeners.value(type).values();
    for (const Listener& listener : listeners) {
        try {
            listener(response);
        } catch (...) {
            // A failing screen never disturbs the publisher or the other screens.
            debugPrint(QStringLiteral("UI response listener failed: ") +
                       describeError(std::current_exception()));
        }
    }
}
