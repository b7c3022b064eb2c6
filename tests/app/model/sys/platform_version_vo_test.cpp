#include "model/sys/platform_version_vo.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformVersionVoTest, ReadsDefaultsAndWritesAllNineKeysInOrder) {
    const PlatformVersionVo vo = PlatformVersionVo::fromJson(JsonReader::parse(QStringLiteral(
        R"({"downloadUrl":"https://dl.example.com/tarno-504.exe","id":504.9,"platform":"windows","version":"5.0.4","publishDate":"2026-01-02"})")));
    EXPECT_EQ(vo.id, 504);
    EXPECT_FALSE(vo.sts);
    EXPECT_FALSE(vo.prompt);
    EXPECT_EQ(vo.detail, std::nullopt);
    EXPECT_EQ(
        JsonWriter::write(vo.toJson()),
        QStringLiteral(
            R"({"platform":"windows","id":504,"version":"5.0.4","publishDate":"2026-01-02","detail":null,)"
            R"("sts":false,"prompt":false,"webUrl":null,"downloadUrl":"https://dl.example.com/tarno-504.exe"})"));
}

TEST(PlatformVersionVoTest, MissingRequiredKeysAndWrongTypesFailTheRead) {
    const char* bad[] = {
        R"({"id":1,"version":"v","publishDate":"d"})",
        R"({"platform":"windows","version":"v","publishDate":"d"})",
        R"({"platform":"windows","id":1,"publishDate":"d"})",
        R"({"platform":"windows","id":1,"version":"v"})",
        R"({"platform":"windows","id":"1","version":"v","publishDate":"d"})",
        R"({"platform":"windows","id":1,"version":"v","publishDate":"d","prompt":"true"})",
        R"([])",
    };
    for (const char* text : bad)
        EXPECT_THROW(PlatformVersionVo::fromJson(JsonReader::parse(QString::fromUtf8(text))), FormatException)
            << text;
}

}  // namespace
