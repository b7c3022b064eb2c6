#include "utils/string_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtils, Emptiness) {
    EXPECT_TRUE(StringUtils::isEmpty(std::nullopt));
    EXPECT_TRUE(StringUtils::isEmpty(QString()));
    EXPECT_TRUE(StringUtils::isEmpty(QStringLiteral("")));
    EXPECT_FALSE(StringUtils::isEmpty(QStringLiteral(" ")));
    EXPECT_TRUE(StringUtils::isNotEmpty(QStringLiteral("a")));
    EXPECT_FALSE(StringUtils::isNotEmpty(std::nullopt));
}

TEST(StringUtils, ExtensionsMatchExactly) {
    const std::pair<const char*, bool> pdf[] = {
        {".pdf", true}, {".PDF", true}, {".Pdf", false}, {"pdf", false}, {"", false}};
    for (const auto& [ext, expected] : pdf)
        EXPECT_EQ(StringUtils::isPdf(QString::fromUtf8(ext)), expected) << ext;

    for (const char* ext :
         {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp", ".JPG", ".JPEG", ".PNG", ".GIF", ".BMP", ".WEBP"})
        EXPECT_TRUE(StringUtils::isImage(QString::fromUtf8(ext))) << ext;
    for (const char* ext : {".Png", ".jPg", ".tiff", "png", ".pdf", ""})
        EXPECT_FALSE(StringUtils::isImage(QString::fromUtf8(ext))) << ext;
    EXPECT_FALSE(StringUtils::isImage(std::nullopt));
}

}  // namespace
