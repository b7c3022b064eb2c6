#include "ai_harness/core/turn_cancellation_token.h"

TurnCancellationToken::TurnCancellationToken() : _future(_promise.future()) {
    _promise.start();
}

void TurnCancellationToken::cancel() {
    if (_cancelled)
        return;
    _cancelled = true;
    _promise.finish();
}
