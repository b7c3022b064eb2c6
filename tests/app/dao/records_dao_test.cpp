// The record data-access objects against the fixture server: shared in-flight reads,
// encoded queries, envelopes for refused replies, and writes that are never sent twice.
#include "dao/biz_tag_dao.h"
#include "dao/change_log_dao.h"
#include "dao/customer_flow_dao.h"
#include "dao/customer_receivable_http_dao.h"
#include "dao/dao_requests.h"
#include "dao/historical_price_dao.h"
#include "dao/http_exception.h"
#include "dao/mat_batch_dao.h"
#include "dao/node_tasks_dao.h"
#include "dao/safety_stock_dao.h"
#include "http_test_fixture.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/log_util.h"

#include <QCoroFuture>

namespace {

JsonValue recordsDaoJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

template <class T>
T recordsDaoAwait(QFuture<T> future) {
    auto wait = [](QFuture<T> f) -> QCoro::Task<T> { co_return co_await f; };
    return awaitTask(wait(std::move(future)));
}

template <class E, class T>
QString recordsDaoFailure(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

using RecordsDaoTest = HttpFixture;

// ---- Node tasks ----------------------------------------------------------------

TEST_F(RecordsDaoTest, NodeTasksShareOneCallPerNodeAndFlag) {
    const QString path = QStringLiteral("biz/benches/r/node_tasks.ajax");
    HandlerGate gate;
    server.route(path, [gate](const RecordedRequest& r) {
        gate.wait();
        return FakeReply::success(
            JsonValue(JsonArray{JsonValue(JsonObject{{"nodeId", JsonValue(r.queryValue("nodeId"))}})}));
    });
    NodeTasksDao dao(*dio);
    auto first = dao.loadNodeTasks(QStringLiteral("N1&x=1"));
    auto second = dao.loadNodeTasks(QStringLiteral("N1&x=1"));
    auto repair = dao.loadNodeTasks(QStringLiteral("N1&x=1"), true);
    EXPECT_EQ(dao.inFlightCount(), 2u);
    gate.release();
    const auto a = recordsDaoAwait(first);
    const auto b = recordsDaoAwait(second);
    recordsDaoAwait(repair);
    EXPECT_EQ(server.requestCount(path), 2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ((*a)[qsizetype(0)][u"nodeId"], JsonValue("N1&x=1"));  // the id arrived whole: it was encoded
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(dao.inFlightCount(), 0u);
    recordsDaoAwait(dao.loadNodeTasks(QStringLiteral("N1&x=1")));
    EXPECT_EQ(server.requestCount(path), 3);  // an ended call is not reused
    const QStringList flags{server.requests(path)[0].queryValue("repairTask"),
                            server.requests(path)[1].queryValue("repairTask")};
    EXPECT_TRUE(flags.contains(QStringLiteral("true")) && flags.contains(QStringLiteral("false")));
}

TEST_F(RecordsDaoTest, NodeTasksFailureReachesEveryCallerAndLeavesNoEntry) {
    const QString path = QStringLiteral("biz/benches/r/node_tasks.ajax");
    server.route(path,
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("节点不存在")); });
    NodeTasksDao dao(*dio);
    auto first = dao.loadNodeTasks(QStringLiteral("N1"));
    auto second = dao.loadNodeTasks(QStringLiteral("N1"));
    for (auto* future : {&first, &second}) {
        try {
            recordsDaoAwait(*future);
            ADD_FAILURE() << "no failure";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("节点不存在"));
        }
    }
    EXPECT_EQ(server.requestCount(path), 1);
    EXPECT_EQ(dao.inFlightCount(), 0u);
}

// ---- Batches -------------------------------------------------------------------

TEST_F(RecordsDaoTest, BatchesByIdsShareOneSortedCall) {
    const QString path = QStringLiteral("biz/batch/r/select_by_ids.ajax");
    HandlerGate gate;
    server.route(path, [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::success(recordsDaoJson(R"([{"id":"a","code":"A"},{"id":"b","code":"B"},"skip"])"));
    });
    MatBatchDao dao(*dio);
    auto first = dao.selectByIds({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")});
    auto second = dao.selectByIds({QStringLiteral("a"), QStringLiteral("b")});
    gate.release();
    EXPECT_EQ(recordsDaoAwait(first).size(), 2u);
    EXPECT_EQ(recordsDaoAwait(second).size(), 2u);
    ASSERT_EQ(server.requestCount(path), 1);
    EXPECT_EQ(server.requests(path)[0].rawQuery, QStringLiteral("ids=a&ids=b"));
    EXPECT_EQ(MatBatchDao::idsKey({QStringLiteral("ab"), QStringLiteral("c")}), QStringLiteral("2:ab1:c"));
    EXPECT_EQ(MatBatchDao::idsKey({QStringLiteral("a"), QStringLiteral("bc")}), QStringLiteral("1:a2:bc"));
    EXPECT_TRUE(recordsDaoAwait(dao.selectByIds({})).empty());
    EXPECT_EQ(server.requestCount(path), 1);
    EXPECT_EQ(awaitTask(dao.loadById(QStringLiteral("zz"))), nullptr);
    EXPECT_EQ(awaitTask(dao.loadById(QStringLiteral("b")))->code, QStringLiteral("B"));
}

TEST_F(RecordsDaoTest, HydrateFillsEveryLineOfALoadedBatch) {
    server.route(QStringLiteral("biz/batch/r/select_by_ids.ajax"), [](const RecordedRequest&) {
        return FakeReply::success(recordsDaoJson(R"([{"id":"b1","code":"B1"}])"));
    });
    MatBatchDao dao(*dio);
    auto picked = std::make_shared<StockDistributedVo>(QStringLiteral("b1"));
    auto excluded = std::make_shared<StockDistributedVo>(QStringLiteral("b1"));
    excluded->stockType = 2;
    auto noBatch = std::make_shared<StockDistributedVo>();
    const bool filled = awaitTask(dao.hydrateStandardBatchs(
        {picked, excluded, noBatch}, [](const StandardBatchVo& line) { return line.stockType == 0; }));
    EXPECT_TRUE(filled);
    ASSERT_TRUE(picked->matBatchVo && excluded->matBatchVo);
    EXPECT_EQ(picked->matBatchVo->code, QStringLiteral("B1"));
    EXPECT_FALSE(noBatch->matBatchVo);
    EXPECT_FALSE(awaitTask(dao.hydrateStandardBatchs({picked, noBatch})));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/batch/r/select_by_ids.ajax")), 1);
}

TEST_F(RecordsDaoTest, RouteCandidatesAlwaysAskForTwenty) {
    const QString path = QStringLiteral("biz/batch/r/select_physical_batch_route_candidates.ajax");
    server.route(
        path, [](const RecordedRequest&) { return FakeReply::success(recordsDaoJson(R"([{"id":"b1"}])")); });
    MatBatchDao dao(*dio);
    EXPECT_EQ(awaitTask(dao.selectCustomerMaterialPhysicalBatchRouteCandidates({QStringLiteral("N1")},
                                                                               QStringLiteral("B")))
                  .size(),
              1u);
    EXPECT_EQ(JsonWriter::write(server.lastRequest(path)->json()),
              QStringLiteral(R"({"nodeIds":["N1"],"keyword":"B","customerMaterialOnly":true,"limit":20})"));
}

// ---- Refused replies and tags ----------------------------------------------------

TEST_F(RecordsDaoTest, SavesTurnARefusedReplyIntoAFailedEnvelope) {
    server.route(QStringLiteral("biz/tag/w/save.do"),
                 [](const RecordedRequest&) { return FakeReply::text(500, "boom"); });
    BizTagDao tags(*dio);
    const BizTagDao::TagReply reply = awaitTask(tags.saveTag(BizTagVo()));
    EXPECT_FALSE(reply.envelope.success);
    EXPECT_EQ(reply.envelope.message, QStringLiteral("网络或系统错误"));
    EXPECT_FALSE(reply.tag);
    // No reply at all is no envelope: the failure goes to the caller.
    auto offline = makeDio(QStringLiteral("http://127.0.0.1:1/kyv-qum-webapi/"));
    EXPECT_THROW(awaitTask(DaoRequests(*offline).doSave(QStringLiteral("x.do"), JsonValue())), HttpException);
}

TEST_F(RecordsDaoTest, SavedTagKeepsSentValuesTheServerLeftOut) {
    server.route(QStringLiteral("biz/tag/w/save.do"), [](const RecordedRequest&) {
        return FakeReply::success(recordsDaoJson(R"({"id":"T9","tagNo":"Q1"})"), QStringLiteral("已保存"));
    });
    BizTagVo tag;
    tag.tagNo = QStringLiteral("Q1");
    tag.memo = QStringLiteral("备注");
    const BizTagDao::TagReply reply = awaitTask(BizTagDao(*dio).saveTag(tag));
    ASSERT_TRUE(reply.tag);
    EXPECT_EQ(reply.tag->id, QStringLiteral("T9"));
    EXPECT_EQ(reply.tag->memo, QStringLiteral("备注"));
    EXPECT_EQ(reply.envelope.message, QStringLiteral("已保存"));
    EXPECT_EQ(reply.envelope.result[u"memo"], JsonValue("备注"));
    const JsonValue sent = server.lastRequest(QStringLiteral("biz/tag/w/save.do"))->json();
    EXPECT_EQ(sent[u"tagList"][qsizetype(0)][u"memo"], JsonValue("备注"));
}

TEST_F(RecordsDaoTest, FetchedBareIdBecomesTheSentTagsId) {
    server.route(QStringLiteral("biz/tag/r/fetch.ajax"),
                 [](const RecordedRequest&) { return FakeReply::success(JsonValue("T7")); });
    BizTagVo probe;
    probe.cardNo = QStringLiteral("04A1B2C3D4E5F6");
    const BizTagDao::TagReply reply = awaitTask(BizTagDao(*dio).fetchTag(probe));
    ASSERT_TRUE(reply.tag);
    EXPECT_EQ(reply.tag->id, QStringLiteral("T7"));
    EXPECT_EQ(reply.tag->cardNo, QStringLiteral("04A1B2C3D4E5F6"));
}

TEST_F(RecordsDaoTest, ResetTagsOnceEachAndStopAtTheFirstFailure) {
    const QString path = QStringLiteral("biz/tag/w/reset.do");
    server.route(path, [](const RecordedRequest& r) {
        return r.queryValue("tagId") == u"bad" ? FakeReply::failure(QStringLiteral("标签已绑定"))
                                               : FakeReply::success();
    });
    BizTagDao dao(*dio);
    const CommonMessage one =
        awaitTask(dao.resetTags({QStringLiteral(" a "), QStringLiteral("a"), QString()}));
    EXPECT_TRUE(one.success);
    EXPECT_EQ(one.message, QStringLiteral("标签已重置"));
    EXPECT_EQ(server.requestCount(path), 1);
    const CommonMessage failed = awaitTask(dao.resetTags({QStringLiteral("bad"), QStringLiteral("b")}));
    EXPECT_EQ(failed.message, QStringLiteral("标签已绑定"));
    EXPECT_EQ(server.requestCount(path), 2);
    EXPECT_EQ(awaitTask(dao.resetTags({QStringLiteral("a"), QStringLiteral("b")})).message,
              QStringLiteral("标签已批量重置"));
    EXPECT_EQ(awaitTask(dao.resetTags({QStringLiteral("  ")})).message, QStringLiteral("标签无效"));
}

TEST_F(RecordsDaoTest, QuantityChangeNamesTheExpectedValues) {
    server.route(QStringLiteral("biz/tag/w/update_quantity.do"),
                 [](const RecordedRequest&) { return FakeReply::success(); });
    BizTagVo tag;
    tag.id = QStringLiteral("T1");
    tag.number = Decimal(3);
    tag.unitId = QStringLiteral("box");
    awaitTask(BizTagDao(*dio).updateQuantity(tag, Decimal::parse(u"2.50"), QStringLiteral("pcs")));
    EXPECT_EQ(JsonWriter::write(server.lastRequest(QStringLiteral("biz/tag/w/update_quantity.do"))->json()),
              QStringLiteral(R"({"tagId":"T1","number":"2.5","unitId":"pcs","expectedNumber":"3",)"
                             R"("expectedUnitId":"box","expectedRealAmount":null})"));
}

TEST_F(RecordsDaoTest, StockPathFailureIsAnEnvelope) {
    server.route(QStringLiteral("biz/stock/r/load_stock_path.ajax"),
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("无权查看")); });
    const BizTagDao::StockPathReply reply =
        awaitTask(BizTagDao(*dio).loadStockPath(QStringLiteral("I1"), QStringLiteral("N1")));
    EXPECT_FALSE(reply.envelope.success);
    EXPECT_EQ(reply.envelope.message, QStringLiteral("加载标签节点路径失败：无权查看"));
}

// ---- Safety stock ------------------------------------------------------------------

const char* const safetyStockResult = R"({"requestKey":"k1","rows":[{"nodeId":"N1","revision":2}]})";

TEST_F(RecordsDaoTest, SafetyStockSavePathsAndProvenResult) {
    server.setFallback([](const RecordedRequest& r) {
        const JsonValue body = r.json();
        return FakeReply::success(recordsDaoJson(safetyStockResult))
            .withHeader("X-MES-Write-Outcome", "committed");
    });
    SafetyStockDao dao(*dio);
    const JsonObject body{{QStringLiteral("requestKey"), JsonValue("k1")}};
    struct Case {
        bool batch, end;
        const char* path;
    };
    for (const Case& c : {Case{false, false, "qum/safety_stock/w/save.do"},
                          Case{true, false, "qum/safety_stock/w/save_products.do"},
                          Case{true, true, "qum/safety_stock/w/end.do"}}) {
        const SafetyStockResultVo result = awaitTask(dao.save(body, c.batch, c.end));
        EXPECT_EQ(result.requestKey, QStringLiteral("k1"));
        EXPECT_EQ(server.requests().last().path, QString::fromLatin1(c.path));
    }
}

TEST_F(RecordsDaoTest, SafetyStockSaveOutcomes) {
    const QString path = QStringLiteral("qum/safety_stock/w/save.do");
    const JsonObject body{{QStringLiteral("requestKey"), JsonValue("k1")}};
    SafetyStockDao dao(*dio);
    struct Case {
        const char* name;
        FakeReply reply;
        QString rejected;  // SafetyStockRejected's text, when nothing was written
        QString stateError;
    };
    const std::vector<Case> cases = {
        {"other key",
         FakeReply::success(recordsDaoJson(R"({"requestKey":"k0","rows":[{"nodeId":"N1"}]})")),
         {},
         QStringLiteral("保存回执不完整")},
        {"no rows",
         FakeReply::success(recordsDaoJson(R"({"requestKey":"k1","rows":[]})")),
         {},
         QStringLiteral("保存回执不完整")},
        {"200 rejected", FakeReply::failure(QStringLiteral("版本已变化")), QStringLiteral("版本已变化"), {}},
        {"299 maybe written",
         FakeReply::businessError(QStringLiteral("处理中断")),
         {},
         QStringLiteral("处理中断")},
        {"299 not written",
         FakeReply::businessError(QStringLiteral("数量无效"))
             .withHeader("X-MES-Write-Outcome", "not_written"),
         QStringLiteral("数量无效"),
         {}},
        {"299 without message",
         FakeReply::envelope(false, {}, {}, std::nullopt, 299),
         {},
         QStringLiteral("保存未完成")},
    };
    for (const Case& c : cases) {
        server.route(path, [reply = c.reply](const RecordedRequest&) { return reply; });
        if (!c.rejected.isEmpty())
            EXPECT_EQ(recordsDaoFailure<SafetyStockRejected>(dao.save(body)), c.rejected) << c.name;
        else
            EXPECT_EQ(recordsDaoFailure<StateError>(dao.save(body)), c.stateError) << c.name;
    }
    // A refused status: not written only when the server says so.
    server.route(path, [](const RecordedRequest&) {
        return FakeReply::text(503, "busy").withHeader("X-MES-Write-Outcome", "not_written");
    });
    EXPECT_EQ(recordsDaoFailure<SafetyStockRejected>(dao.save(body)),
              QStringLiteral("MES 服务暂时不可用，请稍后重试。"));
    server.route(path, [](const RecordedRequest&) { return FakeReply::text(503, "busy"); });
    EXPECT_THROW(awaitTask(dao.save(body)), HttpException);
    EXPECT_EQ(server.requestCount(path), static_cast<int>(cases.size()) + 2);  // each write sent once
}

TEST_F(RecordsDaoTest, SafetyStockUnknownOutcomeIsSettledByConfirmNeverByResending) {
    const QString savePath = QStringLiteral("qum/safety_stock/w/save.do");
    const QString confirmPath = QStringLiteral("qum/safety_stock/r/load_by_request.ajax");
    server.route(savePath, [](const RecordedRequest&) { return FakeReply::text(502, "gateway"); });
    int confirmations = 0;
    server.route(confirmPath, [&confirmations](const RecordedRequest& r) {
        ++confirmations;
        if (confirmations == 1)
            return FakeReply::json(recordsDaoJson(R"({"success":true,"status":"pending"})"));
        if (confirmations == 2)
            return FakeReply::json(
                recordsDaoJson(R"({"success":true,"status":"found","writeOutcome":"rolled_back"})"));
        JsonObject reply{{"success", true},
                         {"status", "found"},
                         {"writeOutcome", "committed"},
                         {"value", recordsDaoJson(safetyStockResult)}};
        EXPECT_EQ(r.queryValue("requestKey"), QStringLiteral("k1"));
        return FakeReply::json(JsonValue(reply));
    });
    SafetyStockDao dao(*dio);
    EXPECT_THROW(awaitTask(dao.save({{QStringLiteral("requestKey"), JsonValue("k1")}})), HttpException);
    EXPECT_FALSE(awaitTask(dao.confirm(QStringLiteral("k1"))));
    EXPECT_FALSE(awaitTask(dao.confirm(QStringLiteral("k1"))));
    const auto confirmed = awaitTask(dao.confirm(QStringLiteral("k1")));
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->rows->size(), 1u);
    EXPECT_EQ(server.requestCount(savePath), 1);
}

TEST_F(RecordsDaoTest, SafetyStockReadsAreChecked) {
    server.route(QStringLiteral("qum/safety_stock/r/load.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(recordsDaoJson(R"({"success":false})"));
    });
    server.route(QStringLiteral("qum/safety_stock/r/list.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(recordsDaoJson(R"({"dataList":[]})"));
    });
    SafetyStockDao dao(*dio);
    EXPECT_EQ(recordsDaoFailure<SafetyStockRejected>(dao.load(QStringLiteral("N1"))),
              QStringLiteral("接口未返回有效结果"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("qum/safety_stock/r/load.ajax"))->queryValue("nodeId"),
              QStringLiteral("N1"));
    awaitTask(dao.history(QStringLiteral("N1"), 40));
    EXPECT_EQ(JsonWriter::write(server.lastRequest(QStringLiteral("qum/safety_stock/r/list.ajax"))->json()),
              QStringLiteral(R"({"recordKind":"ROUND","simple#nodeId":"N1","begin":40,"pageSize":20,)"
                             R"("sortProp":"id","sortType":"desc"})"));
}

// ---- Change logs -------------------------------------------------------------------

TEST_F(RecordsDaoTest, ChangeLogsCarryTheirItemScopeAndShareReferences) {
    server.route(QStringLiteral("biz/change_log/r/list.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(recordsDaoJson(R"({"success":true,"rows":[{"id":"L1"},{"id":"L2"}]})"));
    });
    HandlerGate gate;
    server.route(QStringLiteral("biz/change_log/r/reference.ajax"), [gate](const RecordedRequest& r) {
        gate.wait();
        if (r.queryValue("logId") == u"L2")
            return FakeReply::text(500, "boom");
        return FakeReply::json(recordsDaoJson(R"({"name":"齿轮"})"));
    });
    ChangeLogDao dao(*dio);
    const ChangeLogDao::Logs logs = awaitTask(dao.node(QStringLiteral("I1")));
    const RecordedRequest list = *server.lastRequest(QStringLiteral("biz/change_log/r/list.ajax"));
    EXPECT_EQ(list.rawQuery, QStringLiteral("businessKey=node&itemId=I1"));
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0]->itemScope, QStringLiteral("I1"));

    auto first = dao.reference(logs[0], true);
    auto second = dao.reference(logs[0], true);
    auto other = dao.reference(logs[0], false);
    auto failing = dao.reference(logs[1], true);
    gate.release();
    EXPECT_EQ(recordsDaoAwait(first), QStringLiteral("齿轮"));
    EXPECT_EQ(recordsDaoAwait(second), QStringLiteral("齿轮"));
    recordsDaoAwait(other);
    EXPECT_FALSE(recordsDaoAwait(failing));
    EXPECT_FALSE(recordsDaoAwait(dao.reference(logs[1], true)));  // no retry for the same record
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/change_log/r/reference.ajax")), 3);
    EXPECT_EQ(server.requests(QStringLiteral("biz/change_log/r/reference.ajax"))[0].queryValue("itemId"),
              QStringLiteral("I1"));

    // A log loaded again starts afresh; an order's rows resolve without an item.
    const ChangeLogDao::Logs orders = awaitTask(dao.order(QStringLiteral("O1")));
    EXPECT_FALSE(orders[1]->itemScope);
    recordsDaoAwait(dao.reference(orders[1], true));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/change_log/r/reference.ajax")), 4);
    EXPECT_FALSE(server.requests(QStringLiteral("biz/change_log/r/reference.ajax"))
                     .last()
                     .rawQuery.contains(u"itemId"));
}

TEST_F(RecordsDaoTest, ChangeLogRowsNeverReachTheLog) {
    server.route(QStringLiteral("biz/change_log/r/list.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(recordsDaoJson(
            R"({"success":true,"rows":[{"id":"L1","fieldName":"单价","oldVal":"8848.17","newVal":"9527.31","hidden":true}]})"));
    });
    QStringList lines;
    const bool wasDebuggable = LogUtil::debuggable();
    LogUtil::setDebuggable(true);
    LogUtil::setConsoleSink([&lines](const QString& line) { lines.append(line); });
    ChangeLogDao dao(*dio);
    const ChangeLogDao::Logs logs = awaitTask(dao.order(QStringLiteral("O1")));
    LogUtil::setConsoleSink({});
    LogUtil::setDebuggable(wasDebuggable);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]->oldVal, QStringLiteral("8848.17"));
    EXPECT_FALSE(lines.isEmpty()) << "the request itself is still logged";
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(u"8848.17")) << line.toStdString();
        EXPECT_FALSE(line.contains(u"9527.31")) << line.toStdString();
    }
}

TEST_F(RecordsDaoTest, ChangeLogFailuresAndEmptyRows) {
    server.route(QStringLiteral("biz/change_log/r/list.ajax"), [](const RecordedRequest& r) {
        if (r.queryValue("id") == u"bad")
            return FakeReply::json(recordsDaoJson(R"({"success":false,"message":"x"})"));
        return FakeReply::json(recordsDaoJson(R"({"success":true})"));
    });
    ChangeLogDao dao(*dio);
    EXPECT_TRUE(awaitTask(dao.allocation(QStringLiteral("A1"))).empty());
    EXPECT_EQ(recordsDaoFailure<StateError>(dao.processing(QStringLiteral("bad"))),
              QStringLiteral("变更记录加载失败"));
}

// ---- Customer receivables and flows -------------------------------------------------

TEST_F(RecordsDaoTest, ReceivableSavesChooseInsertOrUpdateAndSurviveRefusals) {
    server.setFallback([](const RecordedRequest& r) {
        return r.path.endsWith(u"update.do") ? FakeReply::text(500, "boom") : FakeReply::success();
    });
    CustomerReceivableHttpDao dao(*dio);
    CustomerReceiptVo receipt;
    receipt.id = QStringLiteral("  ");
    EXPECT_TRUE(awaitTask(dao.saveReceipt(receipt)).success);
    EXPECT_EQ(server.requests().last().path, QStringLiteral("biz/customer_receipt/w/insert.do"));
    receipt.id = QStringLiteral("R1");
    const CommonMessage refused = awaitTask(dao.saveReceipt(receipt));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, QStringLiteral("网络或系统错误"));
    EXPECT_EQ(server.requests().last().path, QStringLiteral("biz/customer_receipt/w/update.do"));
}

TEST_F(RecordsDaoTest, ReceivableReadsEncodeAndUnwrap) {
    server.route(QStringLiteral("biz/customer_receivable/r/load.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(recordsDaoJson(R"({"id":"B&1","receivableAmount":99.5})"));
    });
    server.route(
        QStringLiteral("biz/customer_advance/r/receipt_usage_list.ajax"), [](const RecordedRequest&) {
            return FakeReply::success(recordsDaoJson(R"({"dataList":[{"id":"R1","receivedAmount":"10"}]})"));
        });
    server.route(QStringLiteral("biz/customer_receipt/r/list.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(recordsDaoJson(R"({"success":false})"));
    });
    CustomerReceivableHttpDao dao(*dio);
    const auto bill = awaitTask(dao.loadReceivable(QStringLiteral("B&1")));
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->receivableAmount, Decimal::parse(u"99.5"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/customer_receivable/r/load.ajax"))->rawQuery,
              QStringLiteral("id=B%261"));
    const auto usages = awaitTask(dao.loadAdvanceReceiptUsages(QStringLiteral("A1")));
    ASSERT_EQ(usages.size(), 1u);
    EXPECT_EQ(
        JsonWriter::write(
            server.lastRequest(QStringLiteral("biz/customer_advance/r/receipt_usage_list.ajax"))->json()),
        QStringLiteral(R"({"simple#advanceId":"A1"})"));
    EXPECT_EQ(recordsDaoFailure<StateError>(dao.loadReceipts({})), QStringLiteral("接口返回失败"));
    server.route(QStringLiteral("biz/customer_advance/d/cancel_list.do"),
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("已核销")); });
    EXPECT_EQ(awaitTask(dao.cancelAdvance(QStringLiteral("A 1"))).message, QStringLiteral("已核销"));
    EXPECT_EQ(server.requests().last().rawQuery, QStringLiteral("listid=A+1"));
}

TEST_F(RecordsDaoTest, CustomerFlowBatches) {
    server.route(QStringLiteral("biz/order/r/list_by_items.ajax"), [](const RecordedRequest&) {
        return FakeReply::success(recordsDaoJson(R"([{"id":"O1"}])"));
    });
    server.route(QStringLiteral("biz/stock/r/load_stock_batchs.ajax"), [](const RecordedRequest&) {
        return FakeReply::success(recordsDaoJson(R"([{"nodeId":"N1","batchId":"B1","amount":"4"}])"));
    });
    server.route(QStringLiteral("biz/batch/r/select_by_order.ajax"), [](const RecordedRequest&) {
        return FakeReply::success(recordsDaoJson(R"([{"id":"B2","code":"B2","originAmount":"12"}])"));
    });
    server.route(QStringLiteral("biz/batch/r/select_recent_customer_shipments.ajax"),
                 [](const RecordedRequest&) {
                     return FakeReply::success(recordsDaoJson(R"([{"id":"B3","code":"B3"}])"));
                 });
    MatBatchDao batches(*dio);
    CustomerFlowDao dao(*dio, batches);

    EXPECT_TRUE(awaitTask(dao.loadOrdersByItems({})).empty());
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/order/r/list_by_items.ajax")), 0);
    awaitTask(dao.loadOrdersByItems({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/order/r/list_by_items.ajax"))->rawQuery,
              QStringLiteral("itemIds=A&itemIds=B"));

    auto stock = std::make_shared<StockVo>();
    stock->id = QStringLiteral("N1");
    const CustomerOrderShipmentContext context =
        awaitTask(dao.loadOrderShipmentContext({QStringLiteral("A")}, stock));
    EXPECT_EQ(context.orders.size(), 1u);
    EXPECT_EQ(context.stockBatches.size(), 1u);

    CustomerFlowBatchRequest request{stock, std::make_shared<StockAllocationVo>(), QStringLiteral("C1"),
                                     QStringLiteral("I1"), QStringLiteral("N1")};
    EXPECT_TRUE(awaitTask(dao.loadOrderReturnBatches(request)).empty());  // no order on the line
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/batch/r/select_by_order.ajax")), 0);
    auto line = std::make_shared<StockAllocationVo>();
    line->orderId = QStringLiteral("O&1");
    request.allocation = line;
    const auto returnable = awaitTask(dao.loadOrderReturnBatches(request));
    ASSERT_EQ(returnable.size(), 1u);
    EXPECT_EQ(returnable[0]->amount, Decimal(12));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/batch/r/select_by_order.ajax"))->rawQuery,
              QStringLiteral("nodeId=N1&orderId=O%261"));

    const int before = server.requestCount(QStringLiteral("biz/stock/r/load_stock_batchs.ajax"));
    EXPECT_EQ(awaitTask(dao.loadDirectCustomerShipmentBatches(request)).size(), 1u);
    EXPECT_EQ(awaitTask(dao.loadDirectCustomerShipmentBatches(request)).size(), 1u);
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/stock/r/load_stock_batchs.ajax")), before + 1);
    EXPECT_EQ(awaitTask(dao.loadOrderShipmentBatches(request)).size(), 1u);

    const auto recent = awaitTask(dao.loadDirectCustomerReturnBatches(request));
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0]->amount, Decimal(0));
    EXPECT_EQ(recent[0]->batchId, QStringLiteral("B3"));
}

TEST_F(RecordsDaoTest, HistoricalPricesUseTheServersSpellingBelowTheBase) {
    server.route(QStringLiteral("biz/historcal_price/customer_r.ajax"), [](const RecordedRequest&) {
        return FakeReply::success(recordsDaoJson(R"([{"id":"H1","singlePrice":"12.3400"}])"));
    });
    const auto prices =
        awaitTask(HistoricalPriceDao(*dio).load(QStringLiteral("CUSTOMER"), QStringLiteral("I1")));
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_EQ(prices[0].singlePrice, Decimal::parse(u"12.34"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/historcal_price/customer_r.ajax"))->rawQuery,
              QStringLiteral("bizType=CUSTOMER&targetId=I1"));
}

}  // namespace
