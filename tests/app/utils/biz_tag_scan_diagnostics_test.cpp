#include "utils/biz_tag_scan_diagnostics.h"

#include "fake_clock.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

class BizTagScanDiagnosticsTest : public ::testing::Test {
protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 30, 15, 250))};
    BizTagScanDiagnostics log{clock};
};

TEST_F(BizTagScanDiagnosticsTest, RecordsNothingWhileOff) {
    log.record(QStringLiteral("BLOC"), QStringLiteral("dropped"));
    log.mark();
    EXPECT_EQ(log.entryCount(), 0);
}

TEST_F(BizTagScanDiagnosticsTest, EntryLayoutAndEscapedBreaks) {
    log.setEnabled(true);
    log.record(QStringLiteral("SRC"), QStringLiteral("a\r\nb"));
    const QStringList entries = log.snapshot();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], QStringLiteral("00001 2026-03-01T08:30:15.250 [CONFIG] diagnostics enabled"));
    EXPECT_EQ(entries[1], QStringLiteral("00002 2026-03-01T08:30:15.250 [SRC] a\\r\\nb"));
}

TEST_F(BizTagScanDiagnosticsTest, KeepsTheNewest1200AndNumbersKeepRising) {
    log.setEnabled(true);  // entry 1
    for (int i = 0; i < 1200; ++i)
        log.record(QStringLiteral("T"), QString::number(i));
    EXPECT_EQ(log.entryCount(), 1200);
    EXPECT_TRUE(log.snapshot().first().startsWith(QStringLiteral("00002 ")));
    EXPECT_TRUE(log.snapshot().last().startsWith(QStringLiteral("01201 ")));
    for (int i = 0; i < 98800; ++i)
        log.record(QStringLiteral("T"), QString());
    EXPECT_TRUE(log.snapshot().last().startsWith(QStringLiteral("100001 ")));
}

TEST_F(BizTagScanDiagnosticsTest, SwitchingWritesItsOwnEntries) {
    log.setEnabled(true);
    log.setEnabled(true);
    log.record(QStringLiteral("T"), QStringLiteral("x"));
    log.setEnabled(false);
    log.setEnabled(false);
    const QStringList entries = log.snapshot();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries.first().endsWith(QStringLiteral("[CONFIG] diagnostics enabled")));
    EXPECT_TRUE(entries.last().endsWith(QStringLiteral("[CONFIG] diagnostics disabled")));
}

TEST_F(BizTagScanDiagnosticsTest, ClearRestartsNumbering) {
    log.setEnabled(true);
    log.record(QStringLiteral("T"), QStringLiteral("x"));
    log.clear();
    ASSERT_EQ(log.entryCount(), 1);
    EXPECT_TRUE(log.snapshot().first().startsWith(QStringLiteral("00001 ")));
    EXPECT_TRUE(log.snapshot().first().endsWith(QStringLiteral("[CONFIG] diagnostics buffer cleared")));
    log.mark();
    EXPECT_TRUE(log.snapshot().last().startsWith(QStringLiteral("00002 ")));
    EXPECT_TRUE(
        log.snapshot().last().endsWith(QStringLiteral("[MARK] ========== 现场刷卡测试开始 ==========")));
    log.setEnabled(false);
    log.clear();
    EXPECT_EQ(log.entryCount(), 0);
}

TEST_F(BizTagScanDiagnosticsTest, ExportLayout) {
    log.setEnabled(true);
    const QString text = log.exportText({{QStringLiteral("platform"), QStringLiteral("windows")},
                                         {QStringLiteral("appVersion"), QStringLiteral("1.2.3")}});
    EXPECT_EQ(text, QStringLiteral("BizTag keyboard diagnostics\n"
                                   "exportedAt=2026-03-01T08:30:15.250\n"
                                   "enabled=true\n"
                                   "entries=1/1200\n"
                                   "platform=windows\n"
                                   "appVersion=1.2.3\n"
                                   "---\n"
                                   "00001 2026-03-01T08:30:15.250 [CONFIG] diagnostics enabled\n"));
}

TEST_F(BizTagScanDiagnosticsTest, SettingsListenersHearRealChangesOnly) {
    QStringList heard;
    const auto first = log.addSettingsListener([&] { heard << QStringLiteral("first"); });
    log.addSettingsListener([&] { heard << QStringLiteral("second"); });
    log.setWindowsRawInputEnabled(true);  // unchanged
    log.setWindowsRawInputStatus(BizTagWindowsRawInputStatus::running);
    log.removeSettingsListener(first);
    log.setWindowsRawInputEnabled(false);
    EXPECT_EQ(heard, QStringList({"first", "second", "second"}));
    EXPECT_EQ(bizTagWindowsRawInputStatusName(log.windowsRawInputStatus()), QStringLiteral("running"));
    EXPECT_FALSE(log.windowsRawInputEnabled());
}

}  // namespace
