#include "components/common/tag/nfc_card_no.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct NormalizeCase {
    std::optional<QString> text;
    std::optional<QString> expected;
};

TEST(NfcCardNoTest, NormalizesFourteenHexCharacters) {
    const std::vector<NormalizeCase> cases = {
        {QStringLiteral("  04a1b2c3d4e5f6 \t"), QStringLiteral("04A1B2C3D4E5F6")},
        {QStringLiteral("04A1B2C3D4E5F6"), QStringLiteral("04A1B2C3D4E5F6")},
        {QStringLiteral("04a1b2c3d4e5f"), std::nullopt},    // 13
        {QStringLiteral("04a1b2c3d4e5f6a"), std::nullopt},  // 15
        {QStringLiteral("04a1b2c 3d4e5f6"), std::nullopt},  // inner blank
        {QStringLiteral("04a1b2c3d4e5g6"), std::nullopt},   // not hex
        {QStringLiteral("04A1B2C3D4E5F6\n"), QStringLiteral("04A1B2C3D4E5F6")},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NfcCardNo::normalize(c.text), c.expected)
            << c.text.value_or(QStringLiteral("<null>")).toStdString();
}

TEST(NfcCardNoTest, SingleHexCharacter) {
    for (const char* text : {"0", "9", "a", "F"})
        EXPECT_TRUE(NfcCardNo::isHexCharacter(QString::fromLatin1(text))) << text;
    for (const char* text : {"g", "", "AB", " ", "\n"})
        EXPECT_FALSE(NfcCardNo::isHexCharacter(QString::fromLatin1(text))) << text;
}

// Feeds the text as codes, the i-th at times[i] (10 ms apart when not given).
std::vector<std::optional<QString>> feed(BizTagTextScanAccumulator& acc, const std::vector<int>& codes,
                                         const std::vector<qint64>& times = {}) {
    std::vector<std::optional<QString>> out;
    for (std::size_t i = 0; i < codes.size(); ++i)
        out.push_back(acc.addCodePoint(codes[i], i < times.size() ? times[i] : static_cast<qint64>(i) * 10));
    return out;
}

std::vector<int> codesOf(const char* text) {
    std::vector<int> codes;
    for (const char* p = text; *p; ++p)
        codes.push_back(static_cast<unsigned char>(*p));
    return codes;
}

struct AccumulatorCase {
    const char* name;
    std::vector<int> codes;
    std::vector<qint64> times;
    std::optional<QString> atEnter;
};

TEST(BizTagTextScanAccumulatorTest, CompletesCardNumbersOnEnter) {
    auto card = codesOf("04a1b2c3d4e5f6");
    auto withEnter = [](std::vector<int> codes, int enter) {
        codes.push_back(enter);
        return codes;
    };
    std::vector<qint64> pauseBeforeEighth;
    for (int i = 0; i < 15; ++i)
        pauseBeforeEighth.push_back(i < 7 ? i * 10 : 60 + 201 + (i - 7) * 10);
    std::vector<qint64> exactly200;
    for (int i = 0; i < 15; ++i)
        exactly200.push_back(i * 200);
    auto withInnerJunk = codesOf("04a1b2c-3d4e5f6");
    const std::vector<AccumulatorCase> cases = {
        {"CR ends", withEnter(card, 13), {}, QStringLiteral("04A1B2C3D4E5F6")},
        {"LF ends", withEnter(card, 10), {}, QStringLiteral("04A1B2C3D4E5F6")},
        {"201 ms gap restarts", withEnter(card, 13), pauseBeforeEighth, std::nullopt},
        {"200 ms gap keeps", withEnter(card, 13), exactly200, QStringLiteral("04A1B2C3D4E5F6")},
        {"fifteenth digit overflows", withEnter(codesOf("04a1b2c3d4e5f6a"), 13), {}, std::nullopt},
        {"other code empties", withEnter(withInnerJunk, 13), {}, std::nullopt},
        {"short buffer", withEnter(codesOf("04a1"), 13), {}, std::nullopt},
        {"bare enter", {13}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        BizTagTextScanAccumulator acc;
        const auto results = feed(acc, c.codes, c.times);
        for (std::size_t i = 0; i + 1 < results.size(); ++i)
            EXPECT_FALSE(results[i]) << c.name << " code " << i;
        EXPECT_EQ(results.back(), c.atEnter) << c.name;
        EXPECT_TRUE(acc.buffer().isEmpty()) << c.name;
        EXPECT_FALSE(acc.overflow()) << c.name;
    }
}

TEST(BizTagTextScanAccumulatorTest, RestartAfterGapKeepsTheNewDigits) {
    BizTagTextScanAccumulator acc;
    feed(acc, codesOf("0000000"));
    // The next scan starts after a pause; its 14 digits make a card.
    const auto card = codesOf("ABCDEF01234567");
    std::optional<QString> result;
    for (std::size_t i = 0; i < card.size(); ++i)
        EXPECT_FALSE(acc.addCodePoint(card[i], 1000 + static_cast<qint64>(i)));
    result = acc.addCodePoint(13, 1100);
    EXPECT_EQ(result, QStringLiteral("ABCDEF01234567"));
}

TEST(BizTagTextScanAccumulatorTest, OverflowIgnoresDigitsUntilEnter) {
    BizTagTextScanAccumulator acc;
    feed(acc, codesOf("04a1b2c3d4e5f6a"));
    EXPECT_TRUE(acc.overflow());
    EXPECT_TRUE(acc.buffer().isEmpty());
    EXPECT_FALSE(acc.addCodePoint('b', 200));
    EXPECT_TRUE(acc.buffer().isEmpty());
    EXPECT_FALSE(acc.addCodePoint(13, 210));
    // Back to idle: the next card reads normally.
    const auto results = feed(acc,
                              [] {
                                  auto c = codesOf("11223344556677");
                                  c.push_back(13);
                                  return c;
                              }(),
                              {220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234});
    EXPECT_EQ(results.back(), QStringLiteral("11223344556677"));
}

}  // namespace
