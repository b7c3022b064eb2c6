#include "utils/bounded_json.h"

bool BoundedJson::hasSafeNesting(QStringView text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const QChar c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
        } else if (c == u'[' || c == u'{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == u']' || c == u'}') {
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0 && !inString;
}
