#include "utils/anchored_regex.h"

#include <gtest/gtest.h>

TEST(AnchoredRegexTest, MatchesTheWholeTextOnly) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    for (const Case& c : {
             Case{"[a-z]+(\\.[a-z]+)+", "math.evaluate", true},
             Case{"[a-z]+(\\.[a-z]+)+", "math.evaluate\n", false},  // Qt's "$" would let this pass
             Case{"[a-z]+(\\.[a-z]+)+", "\nmath.evaluate", false},
             Case{"[a-z]+(\\.[a-z]+)+", "math.evaluate x", false},
             Case{"a|b", "a", true},
             Case{"a|b", "ab", false},  // the alternation stays inside the anchors
             Case{"x*", "", true},
         }) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(anchoredRegex(QString::fromUtf8(c.pattern)).match(QString::fromUtf8(c.text)).hasMatch(),
                  c.matches);
    }
    EXPECT_TRUE(anchoredRegex(QStringLiteral("abc"), QRegularExpression::CaseInsensitiveOption)
                    .match(QStringLiteral("ABC"))
                    .hasMatch());
}
