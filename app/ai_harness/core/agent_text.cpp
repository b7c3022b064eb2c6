#include "ai_harness/core/agent_text.h"

bool AgentText::isTrimmedWhitespace(char16_t c) {
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85)
        return false;
    if (c == 0x85 || c == 0xA0)
        return true;
    if (c <= 0x200A)
        return c == 0x1680 || c >= 0x2000;
    return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

QString AgentText::trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedWhitespace(text[begin].unicode()))
        ++begin;
    while (end > begin && isTrimmedWhitespace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin).toString();
}

bool AgentText::isIdentifier(QStringView text) {
    if (text.isEmpty() || text.size() > 64)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (i == 0 ? !letter : !(letter || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    }
    return true;
}

qsizetype AgentText::codePointCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}
