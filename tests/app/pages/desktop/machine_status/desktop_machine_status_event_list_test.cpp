// The machine event list: its first request with and without a preset machine, and the
// texts of its rows.
#include "pages/desktop/machine_status/views/desktop_machine_status_event_list.h"

#include "app/model/machine_status/machine_status_dao_fixture.h"
#include "components/desktop/data_table/table_search_area.h"
#include "model/search_data_snapshot.h"
#include "state/dictionary_bloc.h"
#include "test_wait.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <tuple>

TEST(MachineStatusEventListLogicTest, RowTexts) {
    DesktopMachineStatusEventList::Lookups lookups;
    lookups.localName = [](const QString& key, const QString& id) {
        if (key == u"machine" && id == u"m1")
            return u"冲床 1"_qs;
        if (key == u"user" && id == u"u1")
            return u"张三"_qs;
        return QString();
    };
    lookups.dictionaryText = [](const QString& type, const QString& value) {
        return type == u"machine_status_event_type" && value == u"fault" ? u"故障"_qs : QString();
    };
    const auto row = [](const char* json) { return JsonReader::parse(QByteArray(json)).toObject(); };
    struct Case {
        const char* json;
        QStringList cells;
    };
    const Case cases[] = {
        {R"({"id":"e1","machineId":"m1","eventType":"fault","happenTime":"2026-06-10 09:30:00",
             "updateMaintenanceDate":true,"content":"  主轴异响 ","createUserId":"u1","createByAi":true,
             "createDate":"2026-06-10 09:31:00"})",
         {u"2026-06-10 09:30:00"_qs, u"冲床 1"_qs, u"-"_qs, u"故障"_qs, QString(), u"是"_qs, u"主轴异响"_qs,
          u"张三 · AI\n2026-06-10 09:31:00"_qs}},
        // Missing time, unknown machine, blank description, no flag.
        {R"({"machineId":"m9","content":"   ","createUserId":"u9"})",
         {u"-"_qs, u"-"_qs, u"-"_qs, QString(), QString(), u"否"_qs, u"-"_qs, u"-\n-"_qs}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(DesktopMachineStatusEventList::cellsOf(row(k.json), lookups), k.cells) << k.json;
    EXPECT_EQ(DesktopMachineStatusEventList::rowKeyOf(row(R"({"id":"e1","machineId":"m1"})")), u"e1"_qs);
    EXPECT_EQ(DesktopMachineStatusEventList::rowKeyOf(row(R"({"machineId":"m1"})")), u"m1"_qs);
    EXPECT_EQ(DesktopMachineStatusEventList::rowKeyOf(row(R"({"content":"x"})")).size(), 40);
}

namespace {

class MachineStatusEventListTest : public MachineStatusDaoFixture {
protected:
    void SetUp() override {
        MachineStatusDaoFixture::SetUp();
        server.route(QString::fromLatin1(DesktopMachineStatusEventList::path), [](const RecordedRequest&) {
            return FakeReply::json(JsonReader::parse(QByteArray(R"({"total":1,"dataList":[
                {"id":"e1","machineId":"m1","eventType":"fault","resultStatus":"fault",
                 "happenTime":"2026-06-10 09:30:00","content":"主轴异响，已停机等待维修。","createDate":"2026-06-10 09:31:00"}]})")));
        });
    }
    std::unique_ptr<DesktopMachineStatusEventList> open(std::optional<MachineVo> machine,
                                                        bool canRead = true) {
        ConditionInputContext context;
        context.dictionaries = &dictionaries;
        context.clock = &clock;
        auto list = std::make_unique<DesktopMachineStatusEventList>(context, std::move(machine), canRead);
        list->resize(1300, 520);
        list->show();
        return list;
    }
    DictionaryBLoC dictionaries;
};

}  // namespace

TEST_F(MachineStatusEventListTest, APresetMachineIsTheFirstConditionAndRowsShow) {
    MachineVo machine;
    machine.id = u"m1"_qs;
    machine.name = u"冲床 1"_qs;
    for (const auto& [type, value, text] : {std::tuple{"machine_status_event_type", "fault", "故障"},
                                            std::tuple{"machine_status_event_result", "fault", "故障"}}) {
        DictionaryVo entry;
        entry.value = QString::fromLatin1(value);
        entry.text = QString::fromUtf8(text);
        DictionaryEntries entries;
        entries.insert(entry.value, entry);
        dictionaries.update(QString::fromLatin1(type), entries);
    }
    auto list = open(machine);
    ASSERT_TRUE(waitUntil([&] { return list->source()->rows().size() == 1; }));
    EXPECT_EQ(list->source()->rows()[0].cells.value(3), u"故障"_qs);
    const JsonValue body =
        server.lastRequest(QString::fromLatin1(DesktopMachineStatusEventList::path))->json();
    EXPECT_EQ(body[u"simple#machineId"_qs].toString(), u"m1"_qs);
    EXPECT_EQ(list->source()->rows()[0].cells.value(0), u"2026-06-10 09:30:00"_qs);
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(list->grab().save(folder + u"/machine_status_event_list.png"_qs));
}

TEST_F(MachineStatusEventListTest, WithoutAMachineNoConditionAndWithoutTheRightNoRequest) {
    auto list = open(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return list->source()->rows().size() == 1; }));
    const JsonValue body =
        server.lastRequest(QString::fromLatin1(DesktopMachineStatusEventList::path))->json();
    EXPECT_TRUE(body[u"simple#machineId"_qs].isNull());
    list.reset();
    server.clearRequests();
    auto closed = open(std::nullopt, false);
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requestCount(QString::fromLatin1(DesktopMachineStatusEventList::path)), 0);
}

TEST_F(MachineStatusEventListTest, ASavedSearchReplacesThePresetAndMoreQueryOffersTheNineConditions) {
    SearchDataSnapshot saved({SearchDataSnapshotEntry(u"simple#resultStatus"_qs, u"事件结果"_qs, u"故障"_qs,
                                                      JsonValue(u"fault"_qs), false)});
    ConditionInputContext context;
    context.dictionaries = &dictionaries;
    context.clock = &clock;
    QStringList asked;
    const auto hasResource = [&asked](const QString& code) {
        asked.append(code);
        return code == u"biz_machine_status_event_r";
    };
    std::unique_ptr<DesktopMachineStatusEventList> list(
        DesktopMachineStatusEventList::forCurrentUser(context, hasResource, saved));
    list->resize(1300, 520);
    list->show();
    EXPECT_EQ(asked, QStringList{u"biz_machine_status_event_r"_qs});
    ASSERT_TRUE(waitUntil([&] { return list->source()->rows().size() == 1; }));
    const JsonValue body =
        server.lastRequest(QString::fromLatin1(DesktopMachineStatusEventList::path))->json();
    EXPECT_EQ(body[u"simple#resultStatus"_qs].toString(), u"fault"_qs);
    EXPECT_TRUE(body[u"simple#machineId"_qs].isNull());

    // With a machine preset the saved search still wins (unread: nothing left on the wire).
    MachineVo machine;
    machine.id = u"m1"_qs;
    auto preset = std::make_unique<DesktopMachineStatusEventList>(context, machine, false, &saved);
    EXPECT_FALSE(preset->holder()->toSnapshot()[u"simple#machineId"_qs].has_value());
    EXPECT_TRUE(preset->holder()->toSnapshot()[u"simple#resultStatus"_qs].has_value());

    ASSERT_TRUE(list->searchArea()->moreButton());
    QStringList names;
    for (const ConditionPropPtr& prop : DesktopMachineStatusEventList::conditions())
        names.append(prop->name() + u'=' + prop->field());
    EXPECT_EQ(names,
              (QStringList{u"AI 创建=createByAi"_qs, u"辖区=managedAreaId"_qs, u"设备=machineId"_qs,
                           u"事件类型=eventType"_qs, u"事件结果=resultStatus"_qs, u"事件描述=content"_qs,
                           u"发生时间=happenTime"_qs, u"登记人=createUserId"_qs, u"登记时间=createDate"_qs}));
}
