#include "utils/bounded_json.h"

#include <QString>

#include <gtest/gtest.h>

TEST(BoundedJsonTest, ChecksNestingOutsideStrings) {
    struct Case {
        const char* text;
        int maxDepth;
        bool safe;
    };
    const Case cases[] = {
        {"[[", 64, false},
        {"]", 64, false},
        {R"({"a":"unterminated)", 64, false},
        {R"({"a":"]]}}"})", 64, true},
        {R"({"a":"\"]"})", 64, true},
        {R"({"a":"\\"}])", 64, false},
        {"[[]]", 1, false},
        {"[][]", 1, true},
        {"", 64, true},
        {"not json at all", 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BoundedJson::hasSafeNesting(QString::fromUtf8(c.text), c.maxDepth), c.safe);
    }
    EXPECT_TRUE(BoundedJson::hasSafeNesting(QString(QString(64, u'[') + QString(64, u']'))));
    EXPECT_FALSE(BoundedJson::hasSafeNesting(QString(QString(65, u'[') + QString(65, u']'))));
}
