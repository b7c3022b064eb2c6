#pragma once

#include <QString>
#include <QStringView>

// Text rules shared by the agent core, fixed so that lengths, blanks and names are judged
// the same everywhere.
class AgentText {
public:
    // Whitespace of the trimming rule: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
    // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
    static bool isTrimmedWhitespace(char16_t c);
    static QString trimmed(QStringView text);
    // ^[a-zA-Z][a-zA-Z0-9_]{0,63}$: field, property and member names.
    static bool isIdentifier(QStringView text);
    // Unicode code points; a surrogate pair counts once, an unpaired surrogate once.
    static qsizetype codePointCount(QStringView text);
};
