#pragma once

#include <QString>

// How a work's title is derived from the user's text.
namespace WorkTitlePolicy {

inline constexpr int kMaxTitleCodePoints = 48;

// Control characters dropped (tab and line breaks kept), line breaks unified, the first paragraph
// that is not blank with white-space runs collapsed to one blank, cut to 48 code points; "" when
// every paragraph is blank.
QString fromFirstInput(const QString& text);

}  // namespace WorkTitlePolicy
