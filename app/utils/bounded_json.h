#pragma once

#include <QStringView>

// A cheap check before decoding JSON text that comes from a model or a tool.
class BoundedJson {
public:
    // Whether the text's brackets (outside strings) never nest deeper than maxDepth,
    // never close more than they opened, all close, and no string is left open. The
    // text is not otherwise validated.
    static bool hasSafeNesting(QStringView text, int maxDepth = 64);
};
