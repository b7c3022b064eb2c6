#include "ai_harness/application/message_reference_reader.h"
#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/work_aggregate.h"
#include "ai_harness/core/work_input.h"
#include "utils/sqlite/sqlite_connection.h"

#include "ai_harness/core/work_projection.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include "application_test_support.h"
#include "stored_work_history.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTimeZone>
#include <functional>
#include <limits>

namespace {

constexpr qint64 kWholeTurn = std::numeric_limits<qint64>::max();
const QString kReaderDocumentId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

QDateTime readerAt(int minute) {
    return QDateTime(QDate(2026, 12, 1), QTime(9, minute), QTimeZone::utc());
}

WorkTurnItemProjection readerCall(const char* id, qint64 sequence, const char* callId, const char* name,
                                  const char* arguments) {
    const JsonObject payload{
        {"type", "function_call"}, {"call_id", callId}, {"name", name}, {"arguments", arguments}};
    return WorkTurnItemProjection(QString::fromUtf8(id), sequence, JsonWriter::write(payload),
                                  readerAt(int(sequence)));
}

WorkTurnItemProjection readerOutput(const char* id, qint64 sequence, const char* callId, const char* output,
                                    QList<MemoryDocumentReference> documents = {}) {
    const JsonObject payload{{"type", "function_call_output"}, {"call_id", callId}, {"output", output}};
    return WorkTurnItemProjection(QString::fromUtf8(id), sequence, JsonWriter::write(payload),
                                  readerAt(int(sequence)), std::move(documents));
}

WorkTurnItemProjection readerMessage(const char* id, qint64 sequence) {
    return WorkTurnItemProjection(QString::fromUtf8(id), sequence,
                                  QStringLiteral(R"({"type":"message","content":[]})"),
                                  readerAt(int(sequence)));
}

WorkCapabilityCallProjection readerCallRecord(const char* callId, const char* callItem,
                                              const char* outputItem) {
    WorkCapabilityCallProjection call;
    call.callId = QString::fromUtf8(callId);
    call.capabilityId = QStringLiteral("tool");
    call.status = WorkCapabilityCallStatus::succeeded;
    call.startedAt = readerAt(0);
    call.functionCallItemId = QString::fromUtf8(callItem);
    call.functionOutputItemId = QString::fromUtf8(outputItem);
    return call;
}

MemoryDocumentReference readerDocument(const char* tenant) {
    return MemoryDocumentReference::forWork(
        MemoryDocumentIdentity{kReaderDocumentId, QStringLiteral("/规程/来料检验"), 3},
        QString::fromUtf8(tenant), QStringLiteral("w1"));
}

// Turn t1: an attachment, a query with a result of two rows, a form with a list row, an
// answer at 7, then a file with a memory document. Turn t2: the form's receipt and save result.
struct ReaderHistory {
    explicit ReaderHistory(const std::function<void(ReaderHistory&)>& configure = {}) {
        if (configure)
            configure(*this);
        WorkInputMessage input = WorkInputMessage::plain(QStringLiteral("看看订单"));
        WorkInputIdentity attachment{.reference = QStringLiteral("I1"),
                                     .kind = QStringLiteral("nfc_tag"),
                                     .publicLocator = QStringLiteral("04A1B2C3D4E5F6"),
                                     .alias = QStringLiteral("卡")};
        input.attachments = {WorkInputAttachment{attachment, JsonObject{{"tag", "04A1B2C3D4E5F6"}}}};
        history.addTurn(
            WorkTurnProjection::Fields{.id = QStringLiteral("t1"),
                                       .userMessage = QStringLiteral("看看订单"),
                                       .userInput = input,
                                       .startedAt = readerAt(0),
                                       .capabilityCalls = {readerCallRecord("c4", "i8", "i9")}},
            {readerCall("i1", 1, "c1", "query_create", R"({"source":"I1","type":"order"})"),
             readerOutput("i2", 2, "c1",
                          R"({"query":{"reference":"Q1","type":"order","conditions":{},"sort":[]}})"),
             readerCall("i3", 3, "c2", "query_execute", R"({"query":"Q1"})"),
             readerOutput("i4", 4, "c2",
                          R"({"query":{"reference":"Q1","type":"order","conditions":{},"sort":[]},)"
                          R"("result":{"query":"Q1","reference":"R1","columns":["reference","code"],)"
                          R"("rows":[["R1.1","SO-1"],["R1.2","SO-2"],["Q9.1","x"]]}})"),
             readerCall("i5", 5, "c3", "form_create", R"({"operation":"order.form.create"})"),
             readerOutput(
                 "i6", 6, "c3",
                 R"({"forms":[{"reference":"F1","type":"order.form.create","fields":{"code":{"value":"SO-1"}},)"
                 R"("lines":{"reference":"F1.7","row_catalog":{"item":{}},"rows":[{"reference":"F1.7.1",)"
                 R"("item":"螺栓"},{"reference":"F1.7.2","item":"垫片"}]}}]})"),
             readerMessage("i7", 7), readerCall("i8", 8, "c4", "file_generate", "{}"),
             readerOutput("i9", 9, "c4", fileOutput.toUtf8().constData(), {readerDocument("tenant-a")})});
        history.addTurn(
            WorkTurnProjection::Fields{
                .id = QStringLiteral("t2"), .userMessage = QString(), .startedAt = readerAt(20)},
            {readerOutput(
                 "j1", 21, "d1",
                 R"({"receipts":[{"form":"F1","type":"order.form.create","save_mode":"save",)"
                 R"("result_reference":"V1"}],"results":[{"reference":"V1","type":"business_save_result",)"
                 R"("code":"SO-1"}]})"),
             readerOutput(
                 "j2", 22, "d2",
                 R"({"forms":[{"reference":"F1","type":"order.form.create","fields":{},)"
                 R"("lines":{"reference":"F1.7","row_catalog":{"item":{}},"rows":[{"reference":"F1.7.3","item":"新"}]}}]})"),
             readerOutput("j3", 23, "d3",
                          R"({"query":{"reference":"Q1","type":"order","conditions":{},"sort":[]},)"
                          R"("result":{"query":"Q1","reference":"R2","columns":[],"rows":[]}})"),
             readerOutput("j4", 24, "d4",
                          R"({"query":{"reference":"Q1","type":"order","conditions":{},"sort":["date"]},)"
                          R"("result":{"query":"Q1","reference":"R3","columns":[],"rows":[]}})")});
    }

    ReferenceInspections read(const char* turn, qint64 position, bool persistent = true,
                              MessageReferenceReader::MemoryPermission permission = {}) {
        MessageReferenceReader::PublishedFileLoader files;
        if (persistent)
            files = [this](QString reference, QString) -> QCoro::Task<std::optional<WorkFileMetadata>> {
                co_return reference == u"X1" ? std::optional<WorkFileMetadata>(file) : std::nullopt;
            };
        const MessageReferenceReader reader(history, std::move(files), std::move(permission));
        return awaitTask(
            reader.read(MessageReferenceAnchor{QStringLiteral("w1"), QString::fromUtf8(turn), position}));
    }

    QString fileOutput = QStringLiteral(
        R"({"files":[{"reference":"X1","name":"对账单.pdf","format":"pdf","byte_count":2048,"sha256":"ab12"}]})");
    WorkFileMetadata file{.owner = {QStringLiteral("w1"), QStringLiteral("t1"), QStringLiteral("c4"), 1},
                          .reference = QStringLiteral("X1"),
                          .storageKey = QStringLiteral("files/x1"),
                          .name = QStringLiteral("对账单.pdf"),
                          .sha256 = QStringLiteral("ab12"),
                          .format = WorkFileFormat::pdf,
                          .byteCount = 2048,
                          .state = WorkFileState::published};
    StoredWorkHistory history;
};

QString readerSummary(const ReferenceInspections& inspections) {
    QStringList lines;
    for (const QString& reference : inspections.references()) {
        const ReferenceInspectionPtr inspection = inspections.value(reference);
        static const char* const kinds[] = {"input", "file", "query", "form", "view", "memory"};
        lines.append(reference + u' ' + QString::fromLatin1(kinds[inspection->details.index()]) +
                     (inspection->focus ? u" of " + inspection->reference : QString()));
    }
    return lines.join(u"; ");
}

}  // namespace

TEST(MessageReferenceReaderTest, AnchorPositionBoundsWhatTheAnchorTurnShows) {
    ReaderHistory fixture;
    const ReferenceInspections atAnswer = fixture.read("t1", 7);
    EXPECT_EQ(readerSummary(atAnswer),
              u"I1 input; Q1 query; R1 query; R1.1 query of R1; R1.2 query of R1; F1 form; F1.7 form of F1; "
              u"F1.7.1 form of F1; F1.7.2 form of F1");
    const ReferenceInspectionPtr attachment = atAnswer.value(QStringLiteral("I1"));
    EXPECT_EQ(attachment->itemId, u"user:t1");
    EXPECT_EQ(attachment->observedAt, readerAt(0));

    const ReferenceInspectionPtr query = atAnswer.value(QStringLiteral("Q1"));
    EXPECT_EQ(JsonWriter::write(query->data().value(u"scope")), QStringLiteral(R"({"source":"I1"})"))
        << "a query created on a known source names it";
    EXPECT_EQ(query->as<QueryInspection>()->observations.size(), 1);
    EXPECT_TRUE(query->incomplete) << "no definition was named";
    EXPECT_EQ(query->as<QueryInspection>()->callId, QStringLiteral("c2"));
    EXPECT_EQ(atAnswer.value(QStringLiteral("R1.1"))->focus, QStringLiteral("R1.1"));

    EXPECT_EQ(readerSummary(fixture.read("t1", 2)), u"I1 input; Q1 query");
    const ReferenceInspections whole =
        fixture.read("t1", kWholeTurn, true, [](const QString&) { return true; });
    EXPECT_TRUE(whole.contains(QStringLiteral("X1")));
    EXPECT_EQ(whole.value(QStringLiteral("X1"))->as<FileInspection>()->callId, u"c4");
    EXPECT_TRUE(whole.contains(readerDocument("tenant-a").reference));
    EXPECT_FALSE(whole.contains(QStringLiteral("V1"))) << "later turns never count";
}

TEST(MessageReferenceReaderTest, MissingWorkOrTurnAndTheDraftReadNothing) {
    ReaderHistory fixture;
    EXPECT_TRUE(fixture.read("@draft", 0).isEmpty());
    EXPECT_TRUE(fixture.read("t9", kWholeTurn).isEmpty());
    const MessageReferenceReader reader(fixture.history);
    EXPECT_TRUE(
        awaitTask(reader.read(MessageReferenceAnchor{QStringLiteral("w9"), QStringLiteral("t1"), kWholeTurn}))
            .isEmpty());
}

TEST(MessageReferenceReaderTest, LaterFormOutputsKeepEarlierDataAndReplaceChildren) {
    ReaderHistory fixture;
    const ReferenceInspections afterReceipt = fixture.read("t2", 21);
    const ReferenceInspectionPtr form = afterReceipt.value(QStringLiteral("F1"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->itemId, u"i6") << "a receipt alone keeps the earlier form data and time";
    EXPECT_EQ(form->observedAt, readerAt(6));
    EXPECT_EQ(form->data().value(u"type").toString(), u"order.form.create");
    EXPECT_EQ(form->as<FormInspection>()->receipt->value(u"result_reference").toString(), u"V1");
    EXPECT_EQ(JsonWriter::write(*form->as<FormInspection>()->result),
              QStringLiteral(R"({"reference":"V1","type":"business_save_result","code":"SO-1"})"));
    EXPECT_TRUE(afterReceipt.contains(QStringLiteral("F1.7.2")));

    const ReferenceInspections afterUpdate = fixture.read("t2", 22);
    EXPECT_FALSE(afterUpdate.contains(QStringLiteral("F1.7.1")));
    EXPECT_FALSE(afterUpdate.contains(QStringLiteral("F1.7.2")));
    EXPECT_TRUE(afterUpdate.contains(QStringLiteral("F1.7.3")));
    EXPECT_EQ(afterUpdate.value(QStringLiteral("F1"))->itemId, u"j2");
    EXPECT_TRUE(afterUpdate.value(QStringLiteral("F1"))->as<FormInspection>()->receipt)
        << "the receipt stays with the form";
}

TEST(MessageReferenceReaderTest, QueryObservationsGrowOnlyWhileTheQueryStaysTheSame) {
    ReaderHistory fixture;
    const ReferenceInspections same = fixture.read("t2", 23);
    EXPECT_EQ(same.value(QStringLiteral("Q1"))->as<QueryInspection>()->observations.size(), 2);
    EXPECT_EQ(same.value(QStringLiteral("Q1"))->as<QueryInspection>()->callId, QStringLiteral("d3"));
    const ReferenceInspections changed = fixture.read("t2", kWholeTurn);
    const ReferenceInspectionPtr query = changed.value(QStringLiteral("Q1"));
    EXPECT_EQ(query->as<QueryInspection>()->observations.size(), 1) << "a changed sort starts a new list";
    EXPECT_EQ(JsonWriter::write(query->data().value(u"scope")), QStringLiteral(R"({"source":"I1"})"))
        << "the scope is carried over from the earlier observation";
    EXPECT_EQ(changed.value(QStringLiteral("R2"))->as<QueryInspection>()->observations.size(), 1);
    EXPECT_EQ(changed.value(QStringLiteral("R3"))->itemId, u"j4");
}

TEST(MessageReferenceReaderTest, FilesNeedAnExactStoredRecordOfTheirOwnCallAndASafeName) {
    const struct {
        const char* name;
        std::function<void(ReaderHistory&)> change;
        bool persistent;
        bool seen;
    } cases[] = {
        {"stored and matching", [](ReaderHistory&) {}, true, true},
        {"in-memory storage", [](ReaderHistory&) {}, false, false},
        {"extra member",
         [](ReaderHistory& h) {
             h.fileOutput.replace(QStringLiteral("\"sha256\":\"ab12\""),
                                  QStringLiteral("\"sha256\":\"ab12\",\"x\":1"));
         },
         true, false},
        {"other digest", [](ReaderHistory& h) { h.file.sha256 = QStringLiteral("cd34"); }, true, false},
        {"other call", [](ReaderHistory& h) { h.file.owner.callId = QStringLiteral("c3"); }, true, false},
        {"dotted name",
         [](ReaderHistory& h) {
             h.file.name = QStringLiteral("../对账单.pdf");
             h.fileOutput.replace(QStringLiteral("对账单.pdf"), QStringLiteral("../对账单.pdf"));
         },
         true, false},
    };
    for (const auto& c : cases) {
        ReaderHistory fixture(c.change);
        EXPECT_EQ(fixture.read("t1", kWholeTurn, c.persistent).contains(QStringLiteral("X1")), c.seen)
            << c.name;
    }
}

TEST(MessageReferenceReaderTest, MemoryDocumentsNeedThePermissionOfTheirTenant) {
    ReaderHistory fixture;
    const QString reference = readerDocument("tenant-a").reference;
    EXPECT_FALSE(fixture.read("t1", kWholeTurn).contains(reference)) << "no permission test wired";
    EXPECT_FALSE(
        fixture.read("t1", kWholeTurn, true, [](const QString& tenant) { return tenant == u"tenant-b"; })
            .contains(reference));
    const ReferenceInspections allowed =
        fixture.read("t1", kWholeTurn, true, [](const QString& tenant) { return tenant == u"tenant-a"; });
    ASSERT_TRUE(allowed.contains(reference));
    EXPECT_EQ(JsonWriter::write(allowed.value(reference)->data()),
              QStringLiteral(R"({"path":"/规程/来料检验","version":3,"reference":"%1"})").arg(reference));
}

TEST(MessageReferenceReaderTest, SafeFileNamesAndReferenceSyntax) {
    const struct {
        const char* name;
        WorkFileFormat format;
        bool safe;
    } names[] = {
        {"对账单.pdf", WorkFileFormat::pdf, true}, {"报表.XLSX", WorkFileFormat::xlsx, true},
        {"报表.xlsx", WorkFileFormat::pdf, false}, {" 对账单.pdf", WorkFileFormat::pdf, false},
        {"a..b.pdf", WorkFileFormat::pdf, false},  {"a/b.pdf", WorkFileFormat::pdf, false},
        {"a:b.pdf", WorkFileFormat::pdf, false},   {"a\tb.pdf", WorkFileFormat::pdf, false},
        {".pdf", WorkFileFormat::pdf, true},       {"", WorkFileFormat::pdf, false},
    };
    for (const auto& c : names)
        EXPECT_EQ(MessageReferenceReader::safeFileName(QString::fromUtf8(c.name), c.format), c.safe)
            << c.name;
    EXPECT_FALSE(MessageReferenceReader::safeFileName(QString(197, u'a') + u".pdf", WorkFileFormat::pdf));
    EXPECT_TRUE(MessageReferenceReader::safeFileName(QString(196, u'a') + u".pdf", WorkFileFormat::pdf));

    for (const char* valid :
         {"Q3", "R5.2", "F2.7.1", "V7", "G1", "I_0123456789abcdef0123456789abcdef0123456789abcdef_4.1"})
        EXPECT_TRUE(MessageReferenceReader::isBusinessReference(QString::fromUtf8(valid))) << valid;
    for (const char* invalid : {"Q0", "Q03", "X4", "F2.", "F2.0", "q3", "Q3\n", "M_0123"})
        EXPECT_FALSE(MessageReferenceReader::isBusinessReference(QString::fromUtf8(invalid))) << invalid;
    EXPECT_TRUE(MessageReferenceReader::isMessageReference(QStringLiteral("X4")));
    EXPECT_TRUE(MessageReferenceReader::isMessageReference(u"M_" + QString(48, u'a')));
}

namespace {

ReferenceInspectionPtr readerRecord(const char* reference,
                                    ReferenceInspection::Details details = FormInspection{}) {
    auto inspection = std::make_shared<ReferenceInspection>();
    inspection->reference = QString::fromUtf8(reference);
    inspection->frozen = std::make_shared<const JsonObject>(JsonObject{{"reference", inspection->reference}});
    inspection->details = std::move(details);
    return inspection;
}

}  // namespace

TEST(MessageReferenceReaderTest, InspectionsKeepFirstMetOrderAndDropOnlyTheChildrenAsked) {
    ReferenceInspections records;
    const ReferenceInspectionPtr form = readerRecord("F2");
    records.put(QStringLiteral("Q1"), readerRecord("Q1", QueryInspection{}));
    records.put(QStringLiteral("F2"), form);
    for (const char* child : {"F2.7", "F2.7.1", "F2.8"})
        records.putFocused(QString::fromUtf8(child), form);
    records.put(QStringLiteral("F20.1"), readerRecord("F20.1"));
    records.put(QStringLiteral("M_1"), readerRecord("M_1", MemoryDocumentInspection{}));

    const ReferenceInspectionPtr row = records.value(QStringLiteral("F2.7.1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->reference, u"F2") << "a child reads as its owner's record";
    EXPECT_EQ(row->focus, QStringLiteral("F2.7.1"));
    EXPECT_EQ(row->frozen, form->frozen) << "focused on the child, sharing the owner's data";
    EXPECT_EQ(records.value(QStringLiteral("F2")), form);
    EXPECT_FALSE(records.value(QStringLiteral("F2.9")));

    records.put(QStringLiteral("F2"), readerRecord("F2"));
    EXPECT_EQ(records.references(), (QStringList{"Q1", "F2", "F2.7", "F2.7.1", "F2.8", "F20.1", "M_1"}))
        << "a replaced record keeps its place";

    const struct {
        const char* root;
        QStringList left;
    } steps[] = {
        {"F2.7", {"Q1", "F2", "F2.7", "F2.8", "F20.1", "M_1"}},
        {"F2", {"Q1", "F2", "F20.1", "M_1"}},
        {"F20", {"Q1", "F2", "M_1"}},
        {"F20", {"Q1", "F2", "M_1"}},
    };
    for (const auto& step : steps) {
        records.removeBelow(QString::fromUtf8(step.root));
        EXPECT_EQ(records.references(), step.left) << "below " << step.root;
        EXPECT_EQ(records.size(), step.left.size()) << "below " << step.root;
    }

    records.putFocused(QStringLiteral("F2.7"), form);
    records.put(QStringLiteral("F2.7"), readerRecord("F2.7"));
    EXPECT_FALSE(records.value(QStringLiteral("F2.7"))->focus) << "a plain record replaces a focused one";
    records.remove(QStringLiteral("Q1"));
    records.put(QStringLiteral("Q1"), readerRecord("Q1", QueryInspection{}));
    records.removeIf([](const ReferenceInspection& each) { return each.as<MemoryDocumentInspection>(); });
    EXPECT_EQ(records.references(), (QStringList{"F2", "F2.7", "Q1"})) << "a record met again comes last";
    EXPECT_FALSE(records.contains(QStringLiteral("M_1")));
}

namespace {

QCoro::Task<SqliteWorkRepository*> readerStoreRepository(ApplicationAiHarnessStorage& storage) {
    co_return co_await storage.store();
}

QCoro::Task<> readerStoreClose(ApplicationAiHarnessStorage& storage) {
    co_await storage.close();
}

}  // namespace

TEST(MessageReferenceReaderTest, TheStoreGivesTheReaderTheFilesItPublished) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ai-harness.sqlite"));
    ApplicationAiHarnessStorage storage([path]() -> QCoro::Task<std::unique_ptr<SqliteWorkRepository>> {
        co_return co_await SqliteWorkRepository::openApplicationPartition(path, QStringLiteral("u"),
                                                                          QStringLiteral("t"));
    });
    SqliteWorkRepository* repository = awaitTask(readerStoreRepository(storage));
    const QDateTime start(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
    WorkInputAdmission admission;
    admission.submissionId = QStringLiteral("s1");
    admission.workId = QStringLiteral("w1");
    admission.turnId = QStringLiteral("t1");
    admission.userMessage = QStringLiteral("导出本周出库单");
    admission.admittedAt = start;
    admission.newWork = WorkAggregate::create("w1", admission.userMessage);
    awaitTask(repository->admitInput(admission));
    awaitTask(repository->registerCapabilityCall(
        "document.pdf", QStringLiteral("fc-call-1"),
        QStringLiteral(
            R"({"type":"function_call","status":"completed","call_id":"call-1","name":"pdf","arguments":"{}"})"),
        1, start, "t1", "w1"));
    {
        SqliteConnection raw;
        raw.open(repository->databasePath());
        raw.setBusyTimeout(5000);
        raw.exec(
            QStringLiteral("INSERT INTO work_file_result (user_id, tenant_id, client_instance_id, work_id, "
                           "turn_id, call_id, output_ordinal, reference, storage_key, format, display_name, "
                           "byte_count, digest, state) VALUES ('u', 't', '%1', 'w1', 't1', 'call-1', 0, "
                           "'X1', 'key-1', 'pdf', '出库单.pdf', 1200, '%2', 'bytesReady')")
                .arg(repository->partition().clientInstanceId, QString(64, u'c'))
                .toUtf8()
                .constData());
    }
    awaitTask(repository->completeCapabilityExchange("call-1", start.addSecs(5), R"({"ok":true})",
                                                     WorkCapabilityCallStatus::succeeded, "t1", "w1"));

    const MessageReferenceAnchor anchor{QStringLiteral("w1"), QStringLiteral("t1"), 1000};
    const ReferenceInspections persistent = awaitTask(MessageReferenceReader(storage).read(anchor));
    ASSERT_TRUE(persistent.contains(QStringLiteral("X1")))
        << persistent.references().join(u' ').toStdString();
    const ReferenceInspectionPtr file = persistent.value(QStringLiteral("X1"));
    ASSERT_TRUE(file->as<FileInspection>());
    EXPECT_EQ(file->as<FileInspection>()->callId, u"call-1");
    EXPECT_EQ(file->as<FileInspection>()->turnId, u"t1");
    EXPECT_EQ(file->data().value(u"name").toString(), u"出库单.pdf");

    // Read as turns alone (the in-memory fallback), no file is ever inspected.
    const ReferenceInspections turnsOnly =
        awaitTask(MessageReferenceReader(static_cast<WorkTurnRepositoryPort&>(storage)).read(anchor));
    EXPECT_FALSE(turnsOnly.contains(QStringLiteral("X1")));
    awaitTask(readerStoreClose(storage));
}
