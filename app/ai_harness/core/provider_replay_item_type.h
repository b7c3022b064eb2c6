#pragma once

// The kinds of provider output item kept for replay: shared by the stored turn items and the
// model provider's replay items.
enum class ProviderReplayItemType { reasoning, assistantMessage, functionCall };
