#include "ai_harness/core/work_records.h"
#include "ai_harness/core/work_input.h"
#include "ai_harness/core/work_tree.h"

#include "work_test_support.h"

namespace {

using namespace work_test;

TEST(WorkRecordTest, AttentionAndCursor) {
    WorkRecord record{WorkAggregate::create(QStringLiteral("w1"), QStringLiteral("x")), utc(1970, 1, 1)};
    EXPECT_FALSE(record.needsAttention());
    record.hasUnresolvedWrite = true;
    EXPECT_TRUE(record.needsAttention());
    record.hasUnresolvedWrite = false;
    record.descendantAttention = true;
    EXPECT_TRUE(record.needsAttention());
    EXPECT_EQ(WorkRecordCursor::decode(record.cursor()), (WorkRecordCursor{0, QStringLiteral("w1")}));
    record.createdAt = utc(1969, 12, 31, 23, 59, 59, 999);
    EXPECT_EQ(WorkRecordCursor::decode(record.cursor()).position, -1);
}

TEST(WorkRecordTest, Receipts) {
    WorkFileMetadata file{{QStringLiteral("w"), QStringLiteral("t"), QStringLiteral("c"), 0},
                          QStringLiteral("X1"),
                          QStringLiteral("k"),
                          QStringLiteral("报表.xlsx"),
                          QStringLiteral("ab"),
                          WorkFileFormat::xlsx,
                          1024,
                          WorkFileState::published};
    EXPECT_EQ(
        compact(file.receipt()),
        QStringLiteral(
            R"({"reference":"X1","name":"报表.xlsx","format":"xlsx","byte_count":1024,"sha256":"ab"})"));
    const std::pair<WorkPrintState, const char*> prints[] = {
        {WorkPrintState::platformReportedSuccess, "打印系统报告成功；未确认实际出纸。"},
        {WorkPrintState::notSubmitted, "尚未提交到打印系统；原PDF保留。"},
        {WorkPrintState::reserved, "打印结果未知或仍在提交；不会自动重打。原PDF保留，系统任务不能保证撤回。"},
        {WorkPrintState::submitting,
         "打印结果未知或仍在提交；不会自动重打。原PDF保留，系统任务不能保证撤回。"},
        {WorkPrintState::unknown, "打印结果未知或仍在提交；不会自动重打。原PDF保留，系统任务不能保证撤回。"},
    };
    for (const auto& [state, message] : prints) {
        WorkPrintAttempt attempt;
        attempt.fileReference = QStringLiteral("X2");
        attempt.state = state;
        const JsonObject receipt = attempt.receipt();
        EXPECT_EQ(receipt.keys(), (QStringList{"status", "file_reference", "message"}));
        EXPECT_EQ(receipt.value(u"status").toString(), workPrintStates().name(state));
        EXPECT_EQ(receipt.value(u"message").toString(), QString::fromUtf8(message));
    }
}

TEST(WorkPrintInstructionTest, QuoteMustBeTheUsersOwnRequest) {
    struct Case {
        const char* user;
        const char* quote;
        bool reprint;
        bool expected;
    };
    const Case cases[] = {
        {"帮我生成并打印这份报告", "打印这份报告", false, true},
        {"帮我生成并打印这份报告，不要打印封面", "打印这份报告", false, false},
        {"打印机在哪", "打印机", false, false},
        {"please print the report", "print the report", false, true},
        {"Don't print, only generate", "print", false, false},
        {"帮我生成报告", "打印报告", false, false},
        {"帮我生成并打印这份报告", "   ", false, false},
        {"重新打印，可能重复出纸也可以", "重新打印，可能重复出纸也可以", true, true},
        {"重新打印", "重新打印", true, false},
        {"重新打印，可能重复出纸也可以，不会重复的", "重新打印，可能重复出纸也可以", true, false},
        {"再打印一份", "打印一份", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(explicitPrintInstruction(QString::fromUtf8(c.user), QString::fromUtf8(c.quote), c.reprint),
                  c.expected)
            << c.user << " / " << c.quote;
    }
}

TEST(WorkPrintInstructionTest, MentionLabelsAreNotTheUsersWords) {
    // An object named "打印这份报告" mentioned in the message must not count as a request to print.
    WorkInputMessage message;
    message.parts = {WorkInputPart::text(QStringLiteral("看看 ")),
                     WorkInputPart::mention({QStringLiteral("I1"), QStringLiteral("report"),
                                             QStringLiteral("R-1"), QStringLiteral("打印这份报告"), 1})};
    ASSERT_TRUE(message.text().contains(QStringLiteral("打印这份报告")));
    EXPECT_FALSE(explicitPrintInstruction(message.typedText(), QStringLiteral("打印这份报告"), false));
    message.parts.append(WorkInputPart::text(QStringLiteral("，然后打印出来")));
    EXPECT_TRUE(explicitPrintInstruction(message.typedText(), QStringLiteral("然后打印出来"), false));
    // A quote may not span a mention either.
    EXPECT_FALSE(explicitPrintInstruction(message.typedText(), QStringLiteral("看看 ，然后打印出来"), false));
}

}  // namespace
