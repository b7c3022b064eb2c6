#include "components/common/external/external_cycle_dialog.h"

#include "components/desktop/data_table/basic_data_source_async.h"
#include "core_state_fixture.h"
#include "model/biz/stock_vo.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

JsonObject cycleRow(int n) {
    JsonObject row;
    row.insert(QStringLiteral("id"), QStringLiteral("c%1").arg(n, 2, 10, QLatin1Char('0')));
    row.insert(QStringLiteral("nodeId"), QStringLiteral("N1"));
    row.insert(QStringLiteral("traderType"), QStringLiteral("PURCHASE"));
    row.insert(QStringLiteral("traderId"), QStringLiteral("S%1").arg(n));
    row.insert(QStringLiteral("traderName"), QStringLiteral("供应商%1").arg(n));
    row.insert(QStringLiteral("durationSeconds"), QString::number(86400 * n));
    row.insert(QStringLiteral("available"), n % 2 == 0);
    row.insert(QStringLiteral("revision"), JsonValue(qint64(n)));
    return row;
}

class ExternalCycleDialogTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        routeUser(signedInUser(rights));
        start();
        stock = std::make_shared<StockVo>();
        stock->id = QStringLiteral("N1");
        stock->name = QStringLiteral("45#圆钢");
        stock->type = QStringLiteral("Purchase");
        // The register: the rows given, paged as asked.
        auto data = rows;
        server.route(QStringLiteral("basic/external_cycle/r/list.ajax"), [data](const RecordedRequest& request) {
            const JsonValue body = request.json();
            const qsizetype begin = body["begin"].toNumber().toInt();
            const qsizetype size = body["pageSize"].toNumber().toInt();
            JsonArray list;
            for (const JsonObject& row : data->mid(begin, size))
                list.append(JsonValue(row));
            return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true},
                                                        {QStringLiteral("total"), JsonValue(qint64(data->size()))},
                                                        {QStringLiteral("dataList"), JsonValue(list)}}));
        });
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
    }
    ExternalCycleDialogPorts ports() {
        ExternalCycleDialogPorts p;
        p.confirmRemoval = [this](QWidget*, QString text) -> QCoro::Task<bool> {
            questions << text;
            co_return confirm;
        };
        p.edit = [this](QWidget*, std::optional<ExternalCycleVo> cycle) -> QCoro::Task<bool> {
            edited << cycle;
            co_return editSaved;
        };
        return p;
    }
    void settle() { processEventsFor(std::chrono::milliseconds(30)); }

    QStringList rights{QStringLiteral("basic_external_cycle_r"), QStringLiteral("basic_external_cycle_w")};
    std::shared_ptr<QList<JsonObject>> rows = std::make_shared<QList<JsonObject>>();
    std::shared_ptr<StockVo> stock;
    QStringList questions;
    QList<std::optional<ExternalCycleVo>> edited;
    bool confirm = true;
    bool editSaved = true;
    QString folder;
};

class ExternalCycleReadOnlyTest : public ExternalCycleDialogTest {
protected:
    ExternalCycleReadOnlyTest() { rights = {QStringLiteral("basic_external_cycle_r")}; }
};

}  // namespace

TEST_F(ExternalCycleDialogTest, MobileListPagesByTwentyAndShowsEachCycle) {
    for (int n = 1; n <= 45; ++n)
        rows->append(cycleRow(n));
    (*rows)[0].insert(QStringLiteral("traderName"), JsonValue());
    (*rows)[0].insert(QStringLiteral("durationSeconds"), JsonValue());
    (*rows)[1].insert(QStringLiteral("durationSeconds"), QStringLiteral("90000"));
    (*rows)[2].insert(QStringLiteral("durationSeconds"), QStringLiteral("90061"));
    (*rows)[3].insert(QStringLiteral("durationSeconds"), QStringLiteral("0"));
    ExternalCycleDialog dialog(stock, true, ports());
    dialog.resize(480, 640);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    EXPECT_EQ(dialog.cycles().size(), 20);
    EXPECT_EQ(dialog.total(), 45);
    const auto states = dialog.findChildren<QLabel*>(QStringLiteral("external-cycle-card-state"));
    ASSERT_GE(states.size(), 4);
    EXPECT_EQ(states[0]->text(), QStringLiteral("当前不可用 · 常用周期 未知"));
    EXPECT_EQ(states[1]->text(), QStringLiteral("当前可用 · 常用周期 25小时"));
    EXPECT_EQ(states[2]->text(), QStringLiteral("当前不可用 · 常用周期 90061秒"));
    EXPECT_EQ(states[3]->text(), QStringLiteral("当前可用 · 常用周期 0秒"));
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("external-cycle-node")));
    settle();
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/external_cycle_dialog_mobile.png")));

    auto* more = dialog.findChild<QPushButton*>(QStringLiteral("external-cycle-more"));
    ASSERT_NE(more, nullptr);
    more->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading() && dialog.cycles().size() == 40; }));
    const auto request = server.lastRequest(QStringLiteral("basic/external_cycle/r/list.ajax"));
    ASSERT_TRUE(request);
    EXPECT_EQ(JsonWriter::write(request->json()),
              QStringLiteral(R"({"simple#nodeId":"N1","begin":20,"pageSize":20,"sortProp":"id","sortType":"desc"})"));
    dialog.findChild<QPushButton*>(QStringLiteral("external-cycle-more"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading() && dialog.cycles().size() == 45; }));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("external-cycle-more")), nullptr);
    EXPECT_EQ(dialog.cycles().at(44).id, QStringLiteral("c45"));
}

TEST_F(ExternalCycleDialogTest, AnEmptyMobileListSaysSoAndAFailedReadAsksForARefresh) {
    ExternalCycleDialog dialog(stock, true, ports());
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    auto* empty = dialog.findChild<QLabel*>(QStringLiteral("external-cycle-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("本节点尚无可见登记，可从基础资料主动登记。"));
    server.route(QStringLiteral("basic/external_cycle/r/list.ajax"),
                 [](const RecordedRequest&) { return FakeReply::json(JsonValue(JsonArray()), 500); });
    dialog.findChild<QPushButton*>(QStringLiteral("external-cycle-refresh"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog.errorText().isEmpty(); }));
    EXPECT_EQ(dialog.errorText(), QStringLiteral("读取失败，请刷新重试"));
}

TEST_F(ExternalCycleDialogTest, RemovalAsksNamesThePartyAndSendsTheRevisionThatWasRead) {
    rows->append(cycleRow(7));
    rows->first().insert(QStringLiteral("traderName"), JsonValue());
    server.route(QStringLiteral("basic/external_cycle/w/delete.do"), [](const RecordedRequest&) {
        return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true}, {QStringLiteral("deleted"), true}}));
    });
    ExternalCycleDialog dialog(stock, true, ports());
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading() && dialog.cycles().size() == 1; }));
    const int reads = server.requestCount(QStringLiteral("basic/external_cycle/r/list.ajax"));

    confirm = false;
    awaitTask(dialog.remove(dialog.cycles().first()));
    EXPECT_EQ(questions, QStringList{QStringLiteral("移除 该对象 与本节点的登记？主数据及已有派工保留。")});
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/external_cycle/w/delete.do")), 0);

    confirm = true;
    awaitTask(dialog.remove(dialog.cycles().first()));
    const auto removal = server.lastRequest(QStringLiteral("basic/external_cycle/w/delete.do"));
    ASSERT_TRUE(removal);
    EXPECT_EQ(JsonWriter::write(removal->json()), QStringLiteral(R"({"id":"c07","expectedRevision":7})"));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/external_cycle/r/list.ajax")), reads + 1);
    EXPECT_EQ(dialog.errorText(), QString());

    // A reply without `deleted` true is a failure, whatever its `success`.
    server.route(QStringLiteral("basic/external_cycle/w/delete.do"), [](const RecordedRequest&) {
        return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true}}));
    });
    awaitTask(dialog.remove(dialog.cycles().first()));
    EXPECT_EQ(dialog.errorText(), QStringLiteral("移除失败或记录已变更；请刷新核对后重试"));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/external_cycle/r/list.ajax")), reads + 1);

    // A saved edit reads the list again; a cancelled one does not.
    editSaved = false;
    awaitTask(dialog.edit(std::nullopt));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/external_cycle/r/list.ajax")), reads + 1);
    editSaved = true;
    awaitTask(dialog.edit(dialog.cycles().first()));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/external_cycle/r/list.ajax")), reads + 2);
    ASSERT_EQ(edited.size(), 2);
    EXPECT_FALSE(edited[0]);
    EXPECT_EQ(edited[1]->id, QStringLiteral("c07"));
}

TEST_F(ExternalCycleDialogTest, DesktopTableListsTheRegister) {
    for (int n = 1; n <= 3; ++n)
        rows->append(cycleRow(n));
    (*rows)[0].insert(QStringLiteral("traderName"), JsonValue());
    (*rows)[1].insert(QStringLiteral("durationSeconds"), QStringLiteral("90000"));
    ExternalCycleDialog dialog(stock, false, ports());
    dialog.resize(760, 520);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] {
        return dialog.source() && dialog.source()->state() == BasicDataSourceAsync::LoadState::data;
    }));
    settle();
    const auto& shown = dialog.source()->rows();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].cells, QStringList({QStringLiteral("对象不可用"), QStringLiteral("当前不可用"),
                                           QStringLiteral("1天"), QString()}));
    EXPECT_EQ(shown[1].cells.at(2), QStringLiteral("25小时"));
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("external-cycle-register"))->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("external-cycle-node"))->text(), QStringLiteral("45#圆钢"));
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/external_cycle_dialog.png")));
}

TEST_F(ExternalCycleReadOnlyTest, WithoutTheWriteRightEveryChangeIsOff) {
    rows->append(cycleRow(2));
    ExternalCycleDialog dialog(stock, true, ports());
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading() && dialog.cycles().size() == 1; }));
    EXPECT_FALSE(dialog.writable());
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("external-cycle-register"))->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("external-cycle-edit"))->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("external-cycle-remove"))->isEnabled());
}

TEST_F(ExternalCycleDialogTest, EditorSavesWithTheRevisionAndReloadsKeepingTheInput) {
    ExternalCycleVo cycle = ExternalCycleVo::fromJson(JsonValue(cycleRow(3)));
    int doneCalls = 0;
    CycleEditor editor(stock, cycle, false);
    editor.onDone = [&](bool saved) { doneCalls += saved ? 1 : 0; };
    editor.show();
    editor.adjustSize();
    EXPECT_EQ(editor.input()->text(), QStringLiteral("259200"));
    EXPECT_EQ(editor.unitBox()->currentText(), QStringLiteral("秒"));

    // Someone else changed it: the save fails and keeps the input.
    server.route(QStringLiteral("basic/external_cycle/w/save.do"),
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("记录已被修改")); });
    editor.input()->setText(QStringLiteral("2"));
    editor.unitBox()->setCurrentText(QStringLiteral("天"));
    awaitTask(editor.save());
    auto sent = server.lastRequest(QStringLiteral("basic/external_cycle/w/save.do"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(JsonWriter::write(sent->json()), QStringLiteral(R"({"id":"c03","expectedRevision":3,"durationSeconds":"172800"})"));
    EXPECT_EQ(editor.message(), QStringLiteral("保存失败或记录已变更。输入已保留；刷新记录后核对当前值再保存。"));
    EXPECT_EQ(editor.input()->text(), QStringLiteral("2"));
    EXPECT_EQ(doneCalls, 0);
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    settle();
    EXPECT_TRUE(editor.grab().save(folder + QStringLiteral("/external_cycle_editor.png")));

    // The reload takes the current revision and names the current cycle.
    JsonObject current = cycleRow(3);
    current.insert(QStringLiteral("revision"), JsonValue(qint64(4)));
    current.insert(QStringLiteral("durationSeconds"), QStringLiteral("90000"));
    server.route(QStringLiteral("basic/external_cycle/r/context.ajax"), [current](const RecordedRequest&) {
        JsonObject context{{QStringLiteral("nodeId"), QStringLiteral("N1")}, {QStringLiteral("selected"), JsonValue(current)}};
        return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true},
                                                    {QStringLiteral("nodes"), JsonValue(JsonArray{JsonValue(context)})}}));
    });
    awaitTask(editor.reload());
    EXPECT_EQ(JsonWriter::write(server.lastRequest(QStringLiteral("basic/external_cycle/r/context.ajax"))->json()),
              QStringLiteral(R"({"nodes":[{"nodeId":"N1","traderType":"PURCHASE","traderId":"S3"}]})"));
    EXPECT_EQ(editor.expectedRevision(), 4);
    EXPECT_EQ(editor.message(), QStringLiteral("已刷新：当前常用周期 25小时；你的输入仍保留，请核对后保存。"));
    server.route(QStringLiteral("basic/external_cycle/w/save.do"), [current](const RecordedRequest&) {
        JsonObject saved = current;
        saved.insert(QStringLiteral("success"), true);
        return FakeReply::json(JsonValue(saved));
    });
    awaitTask(editor.save());
    EXPECT_EQ(JsonWriter::write(server.lastRequest(QStringLiteral("basic/external_cycle/w/save.do"))->json()),
              QStringLiteral(R"({"id":"c03","expectedRevision":4,"durationSeconds":"172800"})"));
    EXPECT_EQ(doneCalls, 1);

    // Gone meanwhile: the message names the kept input and its unit.
    server.route(QStringLiteral("basic/external_cycle/r/context.ajax"), [](const RecordedRequest&) {
        JsonObject context{{QStringLiteral("nodeId"), QStringLiteral("N1")}, {QStringLiteral("selected"), JsonValue()}};
        return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true},
                                                    {QStringLiteral("nodes"), JsonValue(JsonArray{JsonValue(context)})}}));
    });
    awaitTask(editor.reload());
    EXPECT_EQ(editor.expectedRevision(), std::nullopt);
    EXPECT_EQ(editor.message(), QStringLiteral("原登记已移除。请关闭并重新登记；输入 2 天 已保留。"));
    server.route(QStringLiteral("basic/external_cycle/r/context.ajax"),
                 [](const RecordedRequest&) { return FakeReply::json(JsonValue(JsonArray()), 500); });
    awaitTask(editor.reload());
    EXPECT_EQ(editor.message(), QStringLiteral("刷新失败；输入仍保留"));
}

TEST_F(ExternalCycleDialogTest, ANewRegistrationNeedsAPartyAndSendsAnEmptyCycleAsUnknown) {
    int doneCalls = 0;
    CycleEditor editor(stock, std::nullopt, false);
    editor.onDone = [&](bool saved) { doneCalls += saved ? 1 : 0; };
    editor.show();
    editor.adjustSize();
    server.route(QStringLiteral("basic/external_cycle/w/save.do"), [](const RecordedRequest& request) {
        JsonObject saved = request.json().toObject();
        saved.insert(QStringLiteral("success"), true);
        return FakeReply::json(JsonValue(saved));
    });
    awaitTask(editor.save());
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/external_cycle/w/save.do")), 0);
    auto* partyError = editor.findChild<QLabel*>(QStringLiteral("external-cycle-party-error"));
    ASSERT_NE(partyError, nullptr);
    EXPECT_EQ(partyError->text(), QStringLiteral("此字段为必填项"));

    editor.choose(QStringLiteral("T1xSu01"));
    editor.input()->setText(QStringLiteral("1.5"));
    editor.unitBox()->setCurrentText(QStringLiteral("秒"));
    awaitTask(editor.save());
    EXPECT_EQ(editor.inputError(), QStringLiteral("周期须精确到整秒，请调整输入"));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/external_cycle/w/save.do")), 0);
    settle();
    EXPECT_TRUE(editor.grab().save(folder + QStringLiteral("/external_cycle_editor_new.png")));

    editor.input()->clear();
    awaitTask(editor.save());
    EXPECT_EQ(JsonWriter::write(server.lastRequest(QStringLiteral("basic/external_cycle/w/save.do"))->json()),
              QStringLiteral(R"({"nodeId":"N1","traderType":"PURCHASE","traderId":"T1xSu01","durationSeconds":null})"));
    EXPECT_EQ(doneCalls, 1);
    editor.input()->setText(QStringLiteral("0"));
    awaitTask(editor.save());
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/external_cycle/w/save.do"))->json()["durationSeconds"].toString(),
              QStringLiteral("0"));
}
