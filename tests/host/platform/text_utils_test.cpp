#include "platform/text_utils.h"

#include "platform/posix/posix_host_platform.h"

#include <gtest/gtest.h>

namespace {

TEST(TextUtilsTest, QuoteArgumentInvertsTheWindowsSplitting) {
    const std::vector<std::pair<std::u16string, std::u16string>> cases{
        {u"", u"\"\""},
        {u"C:\\Program Files\\RustDesk\\rustdesk.exe", u"\"C:\\Program Files\\RustDesk\\rustdesk.exe\""},
        {u"C:\\My Folder\\", u"\"C:\\My Folder\\\\\""},
        {u"a\\\\\"b", u"\"a\\\\\\\\\\\"b\""},
        {u"C:\\no\\spaces\\", u"C:\\no\\spaces\\"},
        {u"line\nfeed", u"line\nfeed"},
        {u"tab\there", u"\"tab\there\""},
        {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
    };
    for (const auto& [argument, quoted] : cases) {
        EXPECT_EQ(QuoteArgument(argument), quoted);
        const std::vector<std::u16string> split = SplitCommandLine(u"prog " + QuoteArgument(argument));
        ASSERT_EQ(split.size(), 2u);
        EXPECT_EQ(split[1], argument);
    }
    EXPECT_EQ(BuildCommandLine(u"C:\\Program Files\\x.exe", {}), u"\"C:\\Program Files\\x.exe\"");
    EXPECT_EQ(BuildCommandLine(u"x.exe", {u"--option", u"relay-server", u""}),
              u"x.exe --option relay-server \"\"");
}

TEST(TextUtilsTest, ConversionsAreStrict) {
    EXPECT_EQ(Utf8ToWide("abc"), u"abc");
    EXPECT_EQ(Utf8ToWide("\xe6\xbe\x88\xe5\xb2\xad"), u"澈岭");
    EXPECT_EQ(Utf8ToWide("\xf0\x9f\x98\x80"), u"\U0001F600");
    for (const char* invalid : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe6\xbe"})
        EXPECT_EQ(Utf8ToWide(invalid), u"") << invalid;
    EXPECT_EQ(WideToUtf8(u"澈岭"), "\xe6\xbe\x88\xe5\xb2\xad");
    EXPECT_EQ(WideToUtf8(u"\U0001F600"), "\xf0\x9f\x98\x80");
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "");
    EXPECT_EQ(WideToUtf8(std::u16string{u'a', char16_t(0xDC00)}), "");
}

TEST(TextUtilsTest, TrimAndLowerFollowTheCLocale) {
    EXPECT_EQ(TrimWhitespace(" \t\r\n\v\f123 456\r\n"), "123 456");
    EXPECT_EQ(TrimWhitespace("\xa0x"), "\xa0x");
    EXPECT_EQ(TrimWhitespace(""), "");
    EXPECT_EQ(ToLowerWide(u"PURSLANE Ltd. ÄB"), u"purslane ltd. Äb");
}

}  // namespace
