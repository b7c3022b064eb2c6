#include "dao/session_error_code.h"

#include "utils/json_value.h"

bool isSessionOverErrorCode(const JsonValue& body) {
    const JsonObject* map = body.asObject();
    if (!map)
        return false;
    const JsonNumber* code = map->value(u"errorCode").asNumber();
    return code && code->toDouble() == 103.0;
}
