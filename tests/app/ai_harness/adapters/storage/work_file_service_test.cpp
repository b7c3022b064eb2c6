#include "ai_harness/adapters/storage/work_file_service.h"
#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/work_projection.h"
#include "ai_harness/core/work_records.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/print/excel_generation.h"
#include "utils/print/xlsx_reader.h"

#include "agent_store_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

// Generated documents: visible only after their call's success is committed, bytes deleted on
// every other path, and never read from outside the private folder.

namespace {

const QDateTime kWorkFileServiceStart = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);

// The smallest complete PDF: catalog, pages, one page and a classic cross-reference table.
QByteArray workFileServicePdf(const QByteArray& marker = "1") {
    const QByteArray head = "%PDF-1.7\n%" + marker + "\n";
    const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R >>"};
    QByteArray body;
    QList<qint64> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(head.size() + body.size());
        body += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qint64 xref = head.size() + body.size();
    QByteArray table = "xref\n0 4\n0000000000 65535 f \n";
    for (qint64 offset : offsets)
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<< /Size 4 /Root 1 0 R >>\n";
    return head + body + table + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

qsizetype workFileServiceSheets(const QByteArray& book) {
    return XlsxReader::read(book).sheets.size();
}

QCoro::Task<> workFileServiceCurrent() {
    co_return;
}

QCoro::Task<WorkFileService*> workFileServiceOf(ApplicationAiHarnessStorage& storage) {
    QFuture<WorkFileService*> service = storage.fileResults();
    co_return co_await service;
}

QCoro::Task<> workFileServiceClose(ApplicationAiHarnessStorage& storage) {
    co_await storage.close();
}

class WorkFileServiceTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _repository = awaitTask(SqliteWorkRepository::openApplicationPartition(
            _dir.filePath(QStringLiteral("ai-harness.sqlite")), "u", "t"));
        _raw = std::make_unique<AgentStoreRawFile>(_repository->databasePath());
        _service = std::make_unique<WorkFileService>(root(), *_repository, workFileServiceSheets);
        admit("w1", "t1");
        registerCall("w1", "t1", "call-1");
    }
    void TearDown() override {
        _service.reset();
        _raw.reset();
        awaitTask(_repository->close());
    }

    QString root() const { return _dir.filePath(QStringLiteral("generated-files")); }

    void admit(const QString& workId, const QString& turnId) {
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s-") + workId;
        a.workId = workId;
        a.turnId = turnId;
        a.userMessage = QStringLiteral("导出本周出库单");
        a.admittedAt = kWorkFileServiceStart;
        a.newWork = WorkAggregate::create(workId, a.userMessage);
        awaitTask(_repository->admitInput(a));
    }
    void registerCall(const QString& workId, const QString& turnId, const QString& callId) {
        awaitTask(_repository->registerCapabilityCall(
            "document.pdf", QStringLiteral("fc-") + callId,
            QStringLiteral(
                R"({"type":"function_call","status":"completed","call_id":"%1","name":"pdf","arguments":"{}"})")
                .arg(callId),
            1, kWorkFileServiceStart, turnId, workId));
    }
    WorkFileMetadata prepare(const QByteArray& bytes, const QString& callId = QStringLiteral("call-1"),
                             const QString& name = QStringLiteral("出库单.pdf"),
                             WorkFileFormat format = WorkFileFormat::pdf,
                             WorkFileService::CurrentCheck check = workFileServiceCurrent) {
        return awaitTask(
            _service->prepare(bytes, name, std::move(check), format, WorkFileOwner{"w1", "t1", callId, 0}));
    }
    void complete(WorkCapabilityCallStatus status, const QString& callId = QStringLiteral("call-1")) {
        awaitTask(_repository->completeCapabilityExchange(callId, kWorkFileServiceStart.addSecs(5),
                                                          R"({"ok":true})", status, "t1", "w1"));
    }
    std::optional<OpenedWorkFile> open(const QString& reference,
                                       const QString& workId = QStringLiteral("w1")) {
        return awaitTask(_service->open(reference, workId));
    }
    QString finalPath(const WorkFileMetadata& file) const {
        return QDir(root()).filePath(file.storageKey + u'.' + workFileFormats().name(file.format));
    }
    QString state(const WorkFileMetadata& file) {
        return _raw->scalar("SELECT state FROM work_file_result WHERE storage_key = ?", {file.storageKey});
    }
    QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const TarnoError& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }

protected:
    QTemporaryDir _dir;
    std::unique_ptr<SqliteWorkRepository> _repository;
    std::unique_ptr<AgentStoreRawFile> _raw;
    std::unique_ptr<WorkFileService> _service;
};

}  // namespace

TEST_F(WorkFileServiceTest, AFileIsWrittenPrivatelyAndOpensOnlyAfterItsCallSucceeded) {
    const QByteArray bytes = workFileServicePdf();
    const WorkFileMetadata file = prepare(bytes);
    EXPECT_EQ(file.reference, u"X1");
    EXPECT_EQ(file.state, WorkFileState::bytesReady);
    EXPECT_EQ(file.byteCount, bytes.size());
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern("[a-f0-9]{32}"))
                    .match(file.storageKey)
                    .hasMatch());
    const QFileInfo stored(finalPath(file));
    ASSERT_TRUE(stored.exists());
    EXPECT_FALSE(QFileInfo::exists(finalPath(file) + QStringLiteral(".staging")));
    EXPECT_EQ(stored.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(root()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                 QFileDevice::ExeGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions());

    EXPECT_FALSE(open("X1")) << "not before its call's success is committed";
    complete(WorkCapabilityCallStatus::succeeded);
    EXPECT_EQ(state(file), u"published");
    const std::optional<OpenedWorkFile> opened = open("X1");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->bytes, bytes);
    EXPECT_EQ(opened->metadata.name, u"出库单.pdf");
    const JsonObject output =
        JsonReader::parse(
            JsonReader::parse(_raw->scalar("SELECT item_json FROM work_turn_item WHERE item_id = "
                                           "'function-call-output:call-1'"))
                .toObject()
                .value(u"output")
                .toString())
            .toObject();
    EXPECT_EQ(output.value(u"files").toArray().at(0).toObject().value(u"reference").toString(), u"X1");

    for (const char* reference : {"X01", "x1", "X0", "X2", "X", "X1 "}) {
        SCOPED_TRACE(reference);
        EXPECT_FALSE(open(QString::fromLatin1(reference)));
    }
    EXPECT_FALSE(open("X1", "w2")) << "another work's reference";
}

TEST_F(WorkFileServiceTest, PreparingAgainReturnsTheFirstFileOrRefusesAnyDifference) {
    const QByteArray bytes = workFileServicePdf();
    const WorkFileMetadata first = prepare(bytes);
    const WorkFileMetadata again = prepare(bytes);
    EXPECT_EQ(again.storageKey, first.storageKey);
    EXPECT_EQ(again.reference, u"X1");
    EXPECT_EQ(QDir(root()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(errorOf([&] { prepare(bytes, "call-1", QStringLiteral("另一个.pdf")); }),
              u"File owner already reserved");
    EXPECT_EQ(errorOf([&] { prepare(workFileServicePdf("2")); }), u"File owner already reserved");

    // Numbers continue across the calls and turns of the work.
    registerCall("w1", "t1", "call-2");
    EXPECT_EQ(prepare(workFileServicePdf("3"), "call-2").reference, u"X2");
}

TEST_F(WorkFileServiceTest, NothingIsStoredForABadNameBadBytesOrAnOversizedFile) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString displayName;
        WorkFileFormat format;
        const char* error;
    };
    const std::optional<QByteArray> book =
        ExcelGeneration::generateStandardRows(ExcelRows{{QStringLiteral("物料"), qint64(3)}});
    ASSERT_TRUE(book);
    const Case cases[] = {
        {"a cut PDF", workFileServicePdf().left(40), "出库单.pdf", WorkFileFormat::pdf, nullptr},
        {"a path as name", workFileServicePdf(), "../出库单.pdf", WorkFileFormat::pdf, nullptr},
        {"a workbook named as PDF", *book, "出库单.pdf", WorkFileFormat::xlsx, nullptr},
        {"too large", QByteArray(WorkFileService::maxFileBytes + 1, 'a'), "大.pdf", WorkFileFormat::pdf,
         "Generated file too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            prepare(c.bytes, "call-1", c.displayName, c.format);
            ADD_FAILURE() << "accepted";
        } catch (const FormatException& e) {
            if (c.error) {
                EXPECT_EQ(e.message(), QString::fromLatin1(c.error));
            }
        }
    }
    EXPECT_EQ(_raw->scalar("SELECT COUNT(*) FROM work_file_result"), u"0");
    EXPECT_TRUE(QDir(root()).isEmpty());
    // A workbook the reader opens passes.
    EXPECT_EQ(prepare(*book, "call-1", QStringLiteral("出库单.xlsx"), WorkFileFormat::xlsx).reference, u"X1");
}

TEST_F(WorkFileServiceTest, FilesOfCallsThatDidNotSucceedOrNoLongerRunAreDeleted) {
    registerCall("w1", "t1", "call-2");
    const WorkFileMetadata failed = prepare(workFileServicePdf("a"));
    const WorkFileMetadata orphan = prepare(workFileServicePdf("b"), "call-2");
    complete(WorkCapabilityCallStatus::failed);
    EXPECT_EQ(state(failed), u"cleanupPending");
    const QString output =
        JsonReader::parse(_raw->scalar("SELECT item_json FROM work_turn_item WHERE item_id = "
                                       "'function-call-output:call-1'"))
            .toObject()
            .value(u"output")
            .toString();
    EXPECT_FALSE(output.contains(u"files"));

    // A restart finds call-2 no longer calling: its file goes too; a new service does it.
    _raw->exec("UPDATE work_capability_call SET status = 'outcomeUnknown' WHERE call_id = 'call-2'");
    WorkFileService restarted(root(), *_repository, workFileServiceSheets);
    awaitTask(restarted.recover());
    for (const WorkFileMetadata& file : {failed, orphan}) {
        EXPECT_EQ(state(file), u"cleaned");
        EXPECT_FALSE(QFileInfo::exists(finalPath(file)));
    }
    // Cleaned rows stay cleaned on later passes.
    awaitTask(restarted.recover());
    EXPECT_EQ(state(failed), u"cleaned");
}

TEST_F(WorkFileServiceTest, AFailingGuardAtPublicationLeavesTheCallUncommitted) {
    bool current = true;
    const WorkFileMetadata file = prepare(workFileServicePdf(), "call-1", QStringLiteral("出库单.pdf"),
                                          WorkFileFormat::pdf, [&current]() -> QCoro::Task<> {
                                              if (!current)
                                                  throw StateError(QStringLiteral("turn moved on"));
                                              co_return;
                                          });
    current = false;
    EXPECT_EQ(errorOf([&] { complete(WorkCapabilityCallStatus::succeeded); }), u"turn moved on");
    EXPECT_EQ(_raw->scalar("SELECT status FROM work_capability_call WHERE call_id = 'call-1'"), u"calling");
    EXPECT_EQ(
        _raw->scalar("SELECT COUNT(*) FROM work_turn_item WHERE item_id = 'function-call-output:call-1'"),
        u"0");
    EXPECT_EQ(state(file), u"bytesReady");
    current = true;
    complete(WorkCapabilityCallStatus::succeeded);
    EXPECT_EQ(state(file), u"published");

    // A retired service's guards refuse: publication needs a live service.
    registerCall("w1", "t1", "call-2");
    prepare(workFileServicePdf("2"), "call-2");
    _service->close();
    EXPECT_EQ(errorOf([&] { complete(WorkCapabilityCallStatus::succeeded, "call-2"); }),
              u"File service retired");
    EXPECT_EQ(errorOf([&] { prepare(workFileServicePdf("3"), "call-2"); }), u"File service retired");
    EXPECT_FALSE(open("X1"));
}

TEST_F(WorkFileServiceTest, TamperedBytesLinksAndInactiveCallsAreRefused) {
    const WorkFileMetadata file = prepare(workFileServicePdf());
    complete(WorkCapabilityCallStatus::succeeded);
    ASSERT_TRUE(open("X1"));
    {
        QFile stored(finalPath(file));
        QFile::setPermissions(finalPath(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(stored.open(QIODevice::ReadWrite));
        stored.seek(12);
        stored.write("9");
    }
    EXPECT_FALSE(open("X1")) << "same size, other digest";

    // The call is settled now: no new file for it.
    EXPECT_EQ(errorOf([&] { prepare(workFileServicePdf("2")); }), u"File owner already reserved");
    registerCall("w1", "t1", "call-2");
    _raw->exec("UPDATE work_capability_call SET status = 'failed' WHERE call_id = 'call-2'");
    EXPECT_EQ(errorOf([&] { prepare(workFileServicePdf("2"), "call-2"); }),
              u"File owner is no longer active");

    // A private root that is a link is never used.
    registerCall("w1", "t1", "call-3");
    QTemporaryDir elsewhere;
    const QString linked = _dir.filePath(QStringLiteral("linked-files"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), linked));
    WorkFileService linkedService(linked, *_repository, workFileServiceSheets);
    EXPECT_EQ(errorOf([&] {
                  awaitTask(linkedService.prepare(workFileServicePdf("3"), QStringLiteral("出库单.pdf"),
                                                  workFileServiceCurrent, WorkFileFormat::pdf,
                                                  WorkFileOwner{"w1", "t1", "call-3", 0}));
              }),
              u"Private root has a symlink");
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(WorkFileServiceFacadeTest, DeletingATreeOrClearingRevokesFilesAndDeletesTheirBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ai-harness.sqlite"));
    ApplicationAiHarnessStorage storage(
        [path]() { return SqliteWorkRepository::openApplicationPartition(path, "u", "t"); }, nullptr,
        workFileServiceSheets);
    const auto admit = [&](const QString& workId) {
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s-") + workId;
        a.workId = workId;
        a.turnId = QStringLiteral("t-") + workId;
        a.userMessage = QStringLiteral("导出");
        a.admittedAt = kWorkFileServiceStart;
        a.newWork = WorkAggregate::create(workId, a.userMessage);
        awaitTask(storage.admitInput(a));
        awaitTask(storage.registerCapabilityCall(
            "document.pdf", "fc-" + workId,
            R"({"type":"function_call","status":"completed","call_id":"c","name":"pdf","arguments":"{}"})", 1,
            kWorkFileServiceStart, a.turnId, workId));
    };
    admit("w1");
    admit("w2");
    WorkFileService* service = awaitTask(workFileServiceOf(storage));
    ASSERT_EQ(service, awaitTask(workFileServiceOf(storage))) << "made once";
    QSignalSpy revoked(service, &WorkFileService::revoked);
    QStringList paths;
    for (const QString workId : {"w1", "w2"}) {
        const WorkFileMetadata file = awaitTask(service->prepare(
            workFileServicePdf(workId.toLatin1()), QStringLiteral("单.pdf"), workFileServiceCurrent,
            WorkFileFormat::pdf, WorkFileOwner{workId, "t-" + workId, "c", 0}));
        awaitTask(storage.completeCapabilityExchange("c", kWorkFileServiceStart.addSecs(1), R"({"ok":true})",
                                                     WorkCapabilityCallStatus::succeeded, "t-" + workId,
                                                     workId));
        WorkTurnFinish finish;
        finish.workStatus = WorkStatus::idle;
        awaitTask(storage.finishTurn(workId, "t-" + workId, WorkTurnStatus::cancelled,
                                     kWorkFileServiceStart.addSecs(2), finish));
        paths << dir.filePath(QStringLiteral("generated-files/%1.pdf").arg(file.storageKey));
        ASSERT_TRUE(QFileInfo::exists(paths.last()));
    }

    EXPECT_EQ(awaitTask(storage.deleteWorkTree("w1")), QStringList{"w1"});
    ASSERT_EQ(revoked.size(), 1);
    EXPECT_EQ(revoked.at(0).at(0).toString(), u"w1");
    EXPECT_FALSE(QFileInfo::exists(paths.at(0)));
    EXPECT_FALSE(awaitTask(service->open("X1", "w1")));
    EXPECT_TRUE(awaitTask(service->open("X1", "w2")));

    // Without a coordinator every work goes: one announcement for all.
    awaitTask(storage.clearPartition());
    ASSERT_EQ(revoked.size(), 2);
    EXPECT_TRUE(revoked.at(1).at(0).toString().isNull());
    EXPECT_FALSE(QFileInfo::exists(paths.at(1)));

    awaitTask(workFileServiceClose(storage));
    EXPECT_TRUE(service->isRetired());
    EXPECT_EQ(revoked.size(), 3) << "closing announces a revocation of all";
}
