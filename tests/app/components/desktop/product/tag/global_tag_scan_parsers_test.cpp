#include "components/desktop/product/tag/desktop_biz_tag_scan_coordinator.h"
#include "components/desktop/product/tag/global_tag_keyboard_parser.h"
#include "components/desktop/product/tag/global_tag_raw_input_buffers.h"

#include "fake_clock.h"
#include "services/windows/biz_tag_windows_raw_input.h"
#include "utils/biz_tag_scan_diagnostics.h"

#include <gtest/gtest.h>
#include <QKeyEvent>

namespace {

const QString kParsersCard = QStringLiteral("0A1B2C3D4E5F60");

// A keyboard stream in virtual time: each key 20 ms after the previous one unless told.
class GlobalTagKeyboardParserTest : public ::testing::Test {
protected:
    GlobalTagKeyboardParserTest()
        : diagnostics(clock)
        , parser(
              diagnostics, [this] { return nowUs; },
              [this](const QString& card) {
                  captured << card;
                  return captureTakes;
              },
              [this](const QString& card) { submitted << card; }) {
        diagnostics.setEnabled(true);
    }

    bool key(int qtKey, const QString& text, qint64 gapMs = 20, QEvent::Type type = QEvent::KeyPress,
             bool repeat = false, GlobalTagKeyboardParser::Focus focus = {}) {
        nowUs += gapMs * 1000;
        QKeyEvent event(type, qtKey, Qt::NoModifier, text, repeat);
        return parser.handleKeyEvent(event, focus);
    }
    void type(const QString& text, qint64 gapMs = 20) {
        for (const QChar c : text)
            key(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'),
                QString(c), gapMs);
    }
    bool enter(qint64 gapMs = 20) { return key(Qt::Key_Return, QStringLiteral("\r"), gapMs); }

    FakeClock clock;
    BizTagScanDiagnostics diagnostics;
    qint64 nowUs = 1'000'000;
    bool captureTakes = false;
    QStringList captured;
    QStringList submitted;
    GlobalTagKeyboardParser parser;
};

TEST_F(GlobalTagKeyboardParserTest, FourteenHexAndEnterGiveOneUpperCaseCard) {
    type(kParsersCard.toLower());
    EXPECT_EQ(parser.buffer(), kParsersCard);
    EXPECT_FALSE(enter()) << "Enter passes on when no focused input took the card";
    EXPECT_EQ(submitted, QStringList{kParsersCard});
    EXPECT_EQ(captured, QStringList{kParsersCard});
    EXPECT_TRUE(parser.buffer().isEmpty());
}

TEST_F(GlobalTagKeyboardParserTest, IdleGapAbove200MsResets) {
    struct Case {
        const char* name;
        qint64 gapBeforeLast;
        qint64 gapBeforeEnter;
        bool card;
    };
    for (const Case& c : {Case{"200 ms keeps", 200, 20, true}, Case{"201 ms inside", 201, 20, false},
                          Case{"201 ms before Enter", 20, 201, false}}) {
        submitted.clear();
        type(kParsersCard.left(13), 20);
        type(kParsersCard.right(1), c.gapBeforeLast);
        enter(c.gapBeforeEnter);
        EXPECT_EQ(submitted.size(), c.card ? 1 : 0) << c.name;
        nowUs += 1'000'000;
    }
}

TEST_F(GlobalTagKeyboardParserTest, FifteenthHexRestartsTheBuffer) {
    type(kParsersCard + QStringLiteral("7"));
    EXPECT_EQ(parser.buffer(), QStringLiteral("7"));
    enter();
    EXPECT_TRUE(submitted.isEmpty());
}

TEST_F(GlobalTagKeyboardParserTest, KeysThatDoNotDisturbAndKeysThatReset) {
    type(kParsersCard.left(6));
    key(Qt::Key_Shift, QString());
    key(Qt::Key_A, QStringLiteral("a"), 20, QEvent::KeyRelease);
    key(Qt::Key_A, QStringLiteral("a"), 20, QEvent::KeyPress, true);
    EXPECT_EQ(parser.buffer(), kParsersCard.left(6)) << "modifiers, key-ups and repeats change nothing";
    key(Qt::Key_G, QStringLiteral("g"));
    EXPECT_TRUE(parser.buffer().isEmpty()) << "a non-hex character resets";
    type(kParsersCard.left(3));
    key(Qt::Key_A, QStringLiteral("a"), 20, QEvent::KeyPress, false, {true, false});
    EXPECT_TRUE(parser.buffer().isEmpty()) << "a composing input method owns the keys";
}

TEST_F(GlobalTagKeyboardParserTest, SameEnterTwiceCommitsOnceAndConsumesOnlyForACapture) {
    captureTakes = true;
    type(kParsersCard);
    nowUs += 20'000;
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    EXPECT_TRUE(parser.handleKeyEvent(event));
    EXPECT_TRUE(parser.handleKeyEvent(event)) << "the preflight's delivery answers the stored result";
    EXPECT_EQ(submitted, QStringList{kParsersCard}) << "submitted even though a capture took it";
    EXPECT_EQ(captured.size(), 1);
}

TEST_F(GlobalTagKeyboardParserTest, HiddenInputIsMaskedInTheLog) {
    const GlobalTagKeyboardParser::Focus password{false, true};
    key(Qt::Key_B, QStringLiteral("b"), 20, QEvent::KeyPress, false, password);
    key(Qt::Key_E, QStringLiteral("e"), 20, QEvent::KeyPress, false, password);
    key(Qt::Key_X, QStringLiteral("x"), 20, QEvent::KeyPress, false, password);
    const QString log = diagnostics.snapshot().join(u'\n');
    EXPECT_FALSE(log.contains(QStringLiteral("\"BE\""))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("\"x\""))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("value=\"**\""))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("character=<masked>")));
}

TEST_F(GlobalTagKeyboardParserTest, RecordsOfADecision) {
    type(QStringLiteral("ab"));
    enter();
    const QStringList entries = diagnostics.snapshot();
    const auto has = [&](const QString& part) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const QString& e) { return e.contains(part); });
    };
    EXPECT_TRUE(has(QStringLiteral("[BUFFER] append=B length=2 value=\"AB\"")));
    EXPECT_TRUE(has(QStringLiteral("[DECISION] enter recognized; committing buffer length=2")));
    EXPECT_TRUE(
        has(QStringLiteral("[BUFFER] reset reason=commit rejected raw=\"AB\" length=2 previousLength=2")));
    EXPECT_TRUE(has(QStringLiteral("[KEY] type=KeyDownEvent deltaMs=20")));
}

TEST(GlobalTagDescriptionsTest, CharactersKeysAndCodePoints) {
    EXPECT_EQ(GlobalTagKeyboardParser::describeCharacter(std::nullopt), QStringLiteral("<null>"));
    EXPECT_EQ(GlobalTagKeyboardParser::describeCharacter(QStringLiteral("a\\\r")),
              QStringLiteral("\"a\\\\\\r\"(0x61,0x5c,0xd)"));
    EXPECT_EQ(GlobalTagKeyboardParser::describeLogicalKey(Qt::Key_A), QStringLiteral("A/0x41"));
    EXPECT_EQ(GlobalTagRawInputBuffers::describeCodePoint(13), QStringLiteral("\\r"));
    EXPECT_EQ(GlobalTagRawInputBuffers::describeCodePoint(0x41), QStringLiteral("A"));
    EXPECT_EQ(GlobalTagRawInputBuffers::describeCodePoint(0x7f), QStringLiteral("U+007F"));
}

class DesktopBizTagScanCoordinatorTest : public ::testing::Test {
protected:
    DesktopBizTagScanCoordinatorTest()
        : diagnostics(clock)
        , coordinator(
              [this](const QString& card, DesktopBizTagScanSource source) {
                  accepted << card + u'/' + desktopBizTagScanSourceName(source);
              },
              diagnostics) {
        diagnostics.setEnabled(true);
    }
    bool submit(const QString& card, qint64 atMs, DesktopBizTagScanSource source) {
        return coordinator.submit(card, clock.now().addMSecs(atMs), source);
    }

    FakeClock clock;
    BizTagScanDiagnostics diagnostics;
    QStringList accepted;
    DesktopBizTagScanCoordinator coordinator;
};

TEST_F(DesktopBizTagScanCoordinatorTest, CopiesFromTheOtherRoadWithin300MsAreDropped) {
    using S = DesktopBizTagScanSource;
    struct Case {
        const char* name;
        S second;
        qint64 afterMs;
        bool accepted;
    };
    for (const Case& c : {Case{"other road at 300 ms", S::rawInput, 300, false},
                          Case{"other road at 301 ms", S::rawInput, 301, true},
                          Case{"same road at once", S::hardwareKeyboard, 0, true}}) {
        DesktopBizTagScanCoordinator fresh([](const QString&, DesktopBizTagScanSource) {}, diagnostics);
        ASSERT_TRUE(fresh.submit(kParsersCard, clock.now(), S::hardwareKeyboard));
        EXPECT_EQ(fresh.submit(kParsersCard, clock.now().addMSecs(c.afterMs), c.second), c.accepted)
            << c.name;
    }
    EXPECT_FALSE(submit(QStringLiteral("12345"), 0, S::rawInput));
    EXPECT_TRUE(diagnostics.snapshot().last().contains(QStringLiteral("reason=invalid")));
    EXPECT_TRUE(submit(kParsersCard.toLower(), 0, S::rawInput));
    EXPECT_EQ(accepted, QStringList{kParsersCard + QStringLiteral("/rawInput")});
    EXPECT_FALSE(submit(kParsersCard, 120, S::hardwareKeyboard));
    EXPECT_TRUE(diagnostics.snapshot().last().contains(
        QStringLiteral("duplicate source=hardwareKeyboard cardNo=") + kParsersCard +
        QStringLiteral(" previousSource=rawInput deltaMs=120")));
    EXPECT_TRUE(submit(QStringLiteral("00000000000001"), 1000, S::rawInput));
    EXPECT_EQ(coordinator.rememberedCount(), 1) << "old scans are pruned on each submit";
}

class GlobalTagRawInputBuffersTest : public ::testing::Test {
protected:
    GlobalTagRawInputBuffersTest() : diagnostics(clock), buffers(diagnostics) {
        diagnostics.setEnabled(true);
    }

    std::optional<QString> key(qint64 device, qint32 token, qint64 at) {
        return buffers.handle(
            BizTagWindowsRawInputEvent{BizTagWindowsRawInputEventType::key, device, token, at});
    }
    QStringList typeCard(qint64 device, const QString& card, qint64 start, qint64 gap = 10) {
        QStringList out;
        qint64 at = start;
        for (const QChar c : card) {
            if (auto done = key(device, c.unicode(), at += gap))
                out << *done;
        }
        if (auto done = key(device, 13, at += gap))
            out << *done;
        return out;
    }

    FakeClock clock;
    BizTagScanDiagnostics diagnostics;
    GlobalTagRawInputBuffers buffers;
};

TEST_F(GlobalTagRawInputBuffersTest, EachDeviceReadsItsOwnCard) {
    qint64 at = 0;
    for (const QChar c : kParsersCard.left(7)) {
        key(1, c.unicode(), at += 10);
        key(2, QStringLiteral("00000000000002").at(0).unicode(), at);
    }
    EXPECT_EQ(buffers.bufferOf(1), kParsersCard.left(7));
    EXPECT_EQ(buffers.deviceCount(), 2);
    buffers.handle(BizTagWindowsRawInputEvent{BizTagWindowsRawInputEventType::deviceRemoved, 2, {}, {}});
    EXPECT_EQ(buffers.deviceCount(), 1);
    EXPECT_TRUE(
        diagnostics.snapshot().last().endsWith(QStringLiteral("removed deviceId=2 previousLength=7")));
    for (const QChar c : kParsersCard.mid(7))
        key(1, c.unicode(), at += 10);
    EXPECT_EQ(key(1, 13, at += 10), kParsersCard);
}

TEST_F(GlobalTagRawInputBuffersTest, OverflowDiscardsUntilTheTerminatorAndOtherKeysReset) {
    EXPECT_TRUE(typeCard(1, kParsersCard + QStringLiteral("1"), 0).isEmpty());
    EXPECT_TRUE(
        diagnostics.snapshot().join(u'\n').contains(QStringLiteral("reset reason=overflow deviceId=1")));
    EXPECT_EQ(typeCard(1, kParsersCard, 1000), QStringList{kParsersCard})
        << "the terminator ends the overflow";
    key(1, '1', 3000);
    key(1, -1, 3010);
    EXPECT_TRUE(buffers.bufferOf(1).isEmpty());
    EXPECT_TRUE(
        diagnostics.snapshot().last().contains(QStringLiteral("reset reason=non-hex key deviceId=1")));
}

TEST_F(GlobalTagRawInputBuffersTest, HiddenInputMasksTokens) {
    buffers.handle(BizTagWindowsRawInputEvent{BizTagWindowsRawInputEventType::key, 1, 'A', 10}, true);
    EXPECT_TRUE(diagnostics.snapshot().join(u'\n').contains(QStringLiteral("token=* ")));
    EXPECT_FALSE(diagnostics.snapshot().join(u'\n').contains(QStringLiteral("token=A")));
}

}  // namespace
