#include "utils/error_handler.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/log_util.h"
#include "widgets/error_screen.h"

#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <stdexcept>

namespace {

class ErrorHandlerTest : public ::testing::Test {
protected:
    // Each test has an app scope of its own, so the log starts unset.
    void SetUp() override { ErrorHandler::setClock(&clock); }

    static QString logFolder() {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("logs"));
    }
    static QString logPath() { return QDir(logFolder()).filePath(QStringLiteral("app.log")); }
    static QString readFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QString stamp() const {
        return clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    }
    QString entry(const QString& tag, const QString& message, const QString& detail = {}) const {
        return QLatin1Char('[') + stamp() + QStringLiteral("] ") + tag + QStringLiteral(": ") + message +
               QLatin1Char('\n') + detail + QLatin1Char('\n');
    }
    void initialize() {
        awaitTask(ErrorHandler::initialize());
        // The two INIT entries are queued; let them reach the file.
        ASSERT_TRUE(
            waitUntil([&] { return readFile(logPath()).contains(QStringLiteral("Handlers registered")); }));
    }
    // Waits until the log holds `text`.
    static bool logContains(const QString& text) {
        return waitUntil([&] { return readFile(logPath()).contains(text); }, std::chrono::seconds(5));
    }

    FakeClock clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), QTimeZone::utc())};
};

TEST_F(ErrorHandlerTest, InitializeWritesTwoInitEntriesInTheExactFormatAndOnlyOnce) {
    initialize();
    const QString expected = entry(QStringLiteral("INIT"), QStringLiteral("ErrorHandler initialized")) +
                             entry(QStringLiteral("INIT"), QStringLiteral("Handlers registered"));
    EXPECT_EQ(readFile(logPath()), expected);
    EXPECT_EQ(ErrorHandler::currentLogPath(), logPath());

    awaitTask(ErrorHandler::initialize());
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(readFile(logPath()), expected);
}

TEST_F(ErrorHandlerTest, EntriesBeforeInitializeAreDropped) {
    ErrorHandler::appendLogSync(QStringLiteral("X"), QStringLiteral("early"));
    debugPrint(QStringLiteral("early print"));
    processEventsFor(std::chrono::milliseconds(10));
    initialize();
    EXPECT_FALSE(readFile(logPath()).contains(QStringLiteral("early")));
}

TEST_F(ErrorHandlerTest, DebugOutputBecomesPrintEntriesAndNullTextWritesNothing) {
    initialize();
    debugPrint(QString());
    debugPrint(QStringLiteral(""));
    debugPrint(QStringLiteral("设置LocalTenantBLoC 7"));
    ASSERT_TRUE(logContains(QStringLiteral("LocalTenantBLoC 7")));
    // The HTTP layer's debug output is the same stream.
    LogUtil::debugOutput(QStringLiteral("Local-cache master lane stays at revision 4"));
    ASSERT_TRUE(logContains(QStringLiteral("PRINT: Local-cache master lane stays at revision 4\n")));
    const QString log = readFile(logPath());
    // The empty text is an entry; the null text is not.
    EXPECT_EQ(log.count(QStringLiteral("] PRINT: ")), 3);
    EXPECT_TRUE(log.contains(entry(QStringLiteral("PRINT"), QString()) +
                             entry(QStringLiteral("PRINT"), QStringLiteral("设置LocalTenantBLoC 7"))));
}

TEST_F(ErrorHandlerTest, EntriesReachTheFileInQueueOrder) {
    initialize();
    for (int i = 0; i < 200; ++i)
        ErrorHandler::appendLogSync(QStringLiteral("ORDER"), QString::number(i));
    ASSERT_TRUE(logContains(QStringLiteral("ORDER: 199\n")));
    const QString log = readFile(logPath());
    qsizetype last = -1;
    for (int i = 0; i < 200; ++i) {
        const qsizetype at = log.indexOf(QStringLiteral("ORDER: ") + QString::number(i) + QLatin1Char('\n'));
        ASSERT_GT(at, last) << i;
        last = at;
    }
}

TEST_F(ErrorHandlerTest, UncaughtErrorsOfDetachedTasksAreLoggedAsDispatcherErrors) {
    initialize();
    startDetached([]() -> QCoro::Task<> {
        throw StateError(QStringLiteral("Reliable Local-cache failed to initialize"));
        co_return;
    }());
    ASSERT_TRUE(logContains(
        QStringLiteral("PLATFORM_DISPATCHER_ERROR: Reliable Local-cache failed to initialize\n")));
}

TEST_F(ErrorHandlerTest, WorkerErrorsWithOneItemHaveAnEmptyDetailLine) {
    initialize();
    ErrorHandler::reportWorkerError({QStringLiteral("worker broke")});
    ErrorHandler::reportWorkerError({QStringLiteral("worker broke again"), QStringLiteral("#0 frame")});
    ErrorHandler::reportWorkerError({});
    ASSERT_TRUE(logContains(QStringLiteral("Worker error without message")));
    const QString log = readFile(logPath());
    EXPECT_TRUE(log.contains(entry(QStringLiteral("WORKER_ERROR"), QStringLiteral("worker broke"))));
    EXPECT_TRUE(log.contains(entry(QStringLiteral("WORKER_ERROR"), QStringLiteral("worker broke again"),
                                   QStringLiteral("#0 frame"))));
}

TEST_F(ErrorHandlerTest, QtWarningsAreLoggedButDebugMessagesAreNot) {
    initialize();
    qDebug("plain qt debug line");
    qWarning("QObject::connect: No such signal");
    ASSERT_TRUE(logContains(QStringLiteral("QT_ERROR: QObject::connect: No such signal")));
    EXPECT_FALSE(readFile(logPath()).contains(QStringLiteral("plain qt debug line")));
}

TEST_F(ErrorHandlerTest, SecretsNeverReachTheFile) {
    initialize();
    debugPrint(QStringLiteral(
        "dioLog-parameter: {\"username\":\"13800000000\",\"password\":\"pa ss\\\"wo rd\",\"smscode\":null}"));
    debugPrint(QStringLiteral("request headers Cookie: JSESSIONID=abc123; remember-me=xyz789"));
    debugPrint(
        QStringLiteral("url login_check?remember-me=zzz111&accessToken=tok555 Authorization: Bearer b3arer"));
    ErrorHandler::reportWorkerError(
        {QStringLiteral("failed"), QStringLiteral("{\"apiKey\": \"sk-live-999\"}")});
    ASSERT_TRUE(logContains(QStringLiteral("WORKER_ERROR: failed")));
    const QString log = readFile(logPath());
    for (const char* secret :
         {"pa ss", "wo rd", "abc123", "xyz789", "zzz111", "tok555", "b3arer", "sk-live-999"})
        EXPECT_FALSE(log.contains(QString::fromUtf8(secret))) << secret << "\n" << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\"username\":\"13800000000\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("<redacted>")));
}

TEST_F(ErrorHandlerTest, ALogOfExactlyTheLimitIsNotRotatedButOneByteMoreIs) {
    initialize();
    const QString path = logPath();
    writeFile(path, QByteArray(ErrorHandler::maxLogBytes, 'a'));
    ErrorHandler::appendLogSync(QStringLiteral("T"), QStringLiteral("crosses the limit"));
    ASSERT_TRUE(logContains(QStringLiteral("crosses the limit")));
    // The entry that crosses the limit still goes into the current file.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".1")));

    ErrorHandler::appendLogSync(QStringLiteral("T"), QStringLiteral("after rotation"));
    ASSERT_TRUE(logContains(QStringLiteral("after rotation")));
    EXPECT_EQ(readFile(path), entry(QStringLiteral("T"), QStringLiteral("after rotation")));
    EXPECT_TRUE(readFile(path + QStringLiteral(".1"))
                    .endsWith(entry(QStringLiteral("T"), QStringLiteral("crosses the limit"))));
}

TEST_F(ErrorHandlerTest, RotationShiftsTheFilesAndDropsTheOldestOne) {
    const QString path = logPath();
    writeFile(path, QByteArray(ErrorHandler::maxLogBytes + 1, 'c'));
    writeFile(path + QStringLiteral(".1"), "one");
    writeFile(path + QStringLiteral(".2"), "two");
    writeFile(path + QStringLiteral(".3"), "three");
    // initialize rotates an oversized log before its first entry.
    initialize();
    EXPECT_EQ(readFile(path + QStringLiteral(".3")), QStringLiteral("two"));
    EXPECT_EQ(readFile(path + QStringLiteral(".2")), QStringLiteral("one"));
    EXPECT_EQ(QFileInfo(path + QStringLiteral(".1")).size(), ErrorHandler::maxLogBytes + 1);
    EXPECT_TRUE(readFile(path).startsWith(QStringLiteral("[")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".4")));
    EXPECT_EQ(QDir(logFolder()).entryList(QDir::Files).size(), 4);
}

TEST_F(ErrorHandlerTest, TailLogGivesTheLastFortyLines) {
    EXPECT_EQ(ErrorHandler::tailLog(), QStringLiteral("No log file found"));
    ASSERT_TRUE(ErrorHandler::currentLogPath().has_value());
    EXPECT_EQ(ErrorHandler::tailLog(), QStringLiteral("No log file found"));

    QByteArray ten;
    for (int i = 1; i <= 10; ++i)
        ten += "line " + QByteArray::number(i) + "\n";
    writeFile(logPath(), ten);
    EXPECT_EQ(ErrorHandler::tailLog(), QString::fromUtf8(ten).trimmed());

    QByteArray fifty;
    for (int i = 1; i <= 50; ++i)
        fifty += "row " + QByteArray::number(i) + "\r\n";
    writeFile(logPath(), fifty);
    const QStringList lines = ErrorHandler::tailLog().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines.first(), QStringLiteral("row 11"));
    EXPECT_EQ(lines.last(), QStringLiteral("row 50"));
}

TEST_F(ErrorHandlerTest, ShortMessagesKeepTheFirstLineCutTo150Characters) {
    struct Case {
        QString text;
        QString expected;
    };
    const QString l150(150, QLatin1Char('x'));
    const QString l151(151, QLatin1Char('y'));
    const Case cases[] = {
        {l150, l150},
        {l151, QString(147, QLatin1Char('y')) + QStringLiteral("...")},
        {QStringLiteral("first\nsecond"), QStringLiteral("first")},
        {QStringLiteral("中文错误"), QStringLiteral("中文错误")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorHandler::shortMessageFromException(std::make_exception_ptr(StateError(c.text))),
                  c.expected);
        EXPECT_EQ(ErrorHandler::shortMessageFromText(c.text), c.expected);
    }
    EXPECT_EQ(
        ErrorHandler::shortMessageFromException(std::make_exception_ptr(std::runtime_error("plain\nmore"))),
        QStringLiteral("plain"));
    EXPECT_EQ(ErrorHandler::shortMessageFromException(std::make_exception_ptr(42)),
              QStringLiteral("Unknown error"));
}

TEST_F(ErrorHandlerTest, ErrorScreenOpensTheLogFolderCopiesTheLogAndCloses) {
    initialize();
    QString launched;
    ErrorHandler::setFolderLauncher([&](const QString& folder) {
        launched = folder;
        return true;
    });
    QWidget window;
    auto* view = ErrorIconButton::forError(
        std::make_exception_ptr(StateError(QStringLiteral("build failed\nstack"))), &window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->message(), QStringLiteral("build failed"));
    window.show();
    QTest::mouseClick(view, Qt::LeftButton);
    auto* screen = window.findChild<ErrorScreen*>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("errorScreenMessage"))->text(),
              QStringLiteral("build failed"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("errorScreenTitle"))->text(),
              QStringLiteral("应用发生错误"));

    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("errorScreenOpenLogs")), Qt::LeftButton);
    EXPECT_EQ(launched, logFolder());

    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("errorScreenCopyLog")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), ErrorHandler::tailLog());
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Handlers registered")));
    auto* notice = screen->findChild<QLabel*>(QStringLiteral("errorScreenNotice"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("最近日志已拷贝到剪贴板"));

    QPointer<ErrorScreen> guard(screen);
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("errorScreenClose")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

}  // namespace
