#include "master_data_dialog_fixture.h"

#include "components/desktop/basic/local/counterparty_dialog.h"

#include <QPushButton>

namespace {

using counterparty::Contact;

TEST(CounterpartyRulesTest, ChangesAreTrackedApartAndSavedInOneBody) {
    const JsonObject customer{{"id", "c1"}, {"name", "甲客户"}};
    struct Case {
        const char* label;
        CounterpartyType type;
        bool isNew;
        counterparty::Edited edited;
        bool dirty;
    };
    const Case cases[] = {
        {"new always", CounterpartyType::customer, true, {QStringLiteral("甲客户"), {}, {}}, true},
        {"unchanged", CounterpartyType::customer, false, {QStringLiteral("甲客户"), {}, {}}, false},
        {"empty mode differs from none",
         CounterpartyType::customer,
         false,
         {QStringLiteral("甲客户"), {}, QString()},
         true},
        {"renamed", CounterpartyType::supplier, false, {QStringLiteral("乙"), {}, {}}, true},
        {"linked user",
         CounterpartyType::partner,
         false,
         {QStringLiteral("甲客户"), QStringLiteral("u1"), {}},
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(counterparty::ordinaryDirty(c.type, c.isNew, customer, c.edited), c.dirty) << c.label;

    const Contact unreadable{std::nullopt, QStringLiteral("已指定用户暂不可用")};
    EXPECT_FALSE(counterparty::assignmentDirty(unreadable, unreadable));
    EXPECT_TRUE(counterparty::assignmentDirty(unreadable, std::nullopt));
    EXPECT_TRUE(
        counterparty::assignmentDirty(std::nullopt, Contact{QStringLiteral("u1"), QStringLiteral("张")}));
    EXPECT_FALSE(counterparty::assignmentDirty(Contact{QStringLiteral("u1"), QStringLiteral("张")},
                                               Contact{QStringLiteral("u1"), QStringLiteral("别名")}));

    const JsonObject body =
        counterparty::saveBody(CounterpartyType::supplier, JsonObject{{"id", "s1"}, {"name", "旧"}},
                               {QStringLiteral("新"), std::nullopt, std::nullopt}, true,
                               Contact{QStringLiteral("u2"), QStringLiteral("李")});
    EXPECT_EQ(body.value(u"name"), JsonValue("新"));
    EXPECT_TRUE(body.contains(u"relationUserId"));
    EXPECT_EQ(body.value(u"internalContact")[u"userId"], JsonValue("u2"));
    const JsonObject cleared = counterparty::saveBody(CounterpartyType::customer, customer,
                                                      {QStringLiteral("甲客户"), {}, {}}, true, unreadable);
    EXPECT_EQ(cleared.value(u"internalContact")[u"clear"], JsonValue(true));
    EXPECT_FALSE(cleared.contains(u"deliveryMode"));
    EXPECT_EQ(counterparty::assignmentBody(CounterpartyType::partner, QStringLiteral("p1"), std::nullopt),
              (JsonObject{{"type", "PARTNER"}, {"id", "p1"}, {"clear", true}}));
    const QList<Contact> sorted = counterparty::sortedByName(
        {Contact{QStringLiteral("3"), QStringLiteral("c")}, Contact{QStringLiteral("1"), QString()},
         Contact{QStringLiteral("2"), QStringLiteral("a")}});
    EXPECT_EQ(sorted[0].id, QStringLiteral("1"));
    EXPECT_EQ(sorted[2].id, QStringLiteral("3"));
}

class CounterpartyDialogTest : public MasterDataDialogTest {
protected:
    void SetUp() override {
        ConfigPagesTest::SetUp();
        startWith({QStringLiteral("sys_user_r"), QStringLiteral("sys_user_w"),
                   QStringLiteral("basic_customer_r"), QStringLiteral("basic_supplier_r")});
        server.route(QStringLiteral("basic/customer/r/load.ajax"), [](const RecordedRequest&) {
            return FakeReply::json(JsonValue(JsonObject{{"id", "c1"}, {"name", "甲客户"}, {"sts", "Y"}}));
        });
        server.route(
            QStringLiteral("core/sys/user/r/counterparty_assignment.ajax"), [](const RecordedRequest&) {
                return FakeReply::success(JsonValue(
                    JsonObject{{"internalContact", JsonValue(JsonObject{{"userId", "u5"}, {"name", "王五"}})},
                               {"hasInternalAssignment", true}}));
            });
        // 230 candidates, 100 a page.
        server.route(
            QStringLiteral("core/sys/user/r/responsibility_candidates.ajax"), [](const RecordedRequest& r) {
                const int begin = r.queryValue(QStringLiteral("begin")).toInt();
                JsonArray list;
                for (int i = begin; i < std::min(begin + 100, 230); ++i)
                    list.append(JsonValue(
                        JsonObject{{"userId", QStringLiteral("u%1").arg(i)},
                                   {"name", QStringLiteral("成员%1").arg(229 - i, 3, 10, QChar(u'0'))}}));
                return FakeReply::success(
                    JsonValue(JsonObject{{"dataList", JsonValue(list)}, {"hasMore", begin + 100 < 230}}));
            });
        server.routeSuccess(QStringLiteral("core/sys/user/w/counterparty_assignment.do"));
    }
};

TEST_F(CounterpartyDialogTest, OnlyTheContactChangedSendsTheAssignmentAlone) {
    const auto customer = BasicLocalVo::fromJsonByNamespace(
        QStringLiteral("customer"), JsonValue(JsonObject{{"id", "c1"}, {"name", "甲客户"}}));
    auto dialog = std::make_unique<AddCustomerDialog>(customer.get());
    auto& d = show(std::move(dialog), QSize(500, 360));
    QSignalSpy done(&d, &CounterpartyDialog::completed);
    ASSERT_TRUE(waitUntil([&] { return !d.recordLoading() && !d.assignmentLoading(); }));
    EXPECT_TRUE(d.assignmentVisible());
    EXPECT_EQ(d.chosenContact()->name, QStringLiteral("王五"));
    ASSERT_EQ(d.candidates().size(), 230);
    EXPECT_EQ(d.candidates().first().name, QStringLiteral("成员000"));
    const auto begins = server.requests(QStringLiteral("core/sys/user/r/responsibility_candidates.ajax"));
    ASSERT_EQ(begins.size(), 3);
    EXPECT_EQ(begins[2].queryValue(QStringLiteral("begin")), QStringLiteral("200"));
    // Nothing changed: nothing to save.
    EXPECT_FALSE(d.saveButton()->isEnabled());
    shoot(&d, QStringLiteral("master_data_counterparty_edit"));

    d.chooseContact(Contact{QStringLiteral("u7"), QStringLiteral("成员222")});
    EXPECT_TRUE(d.saveButton()->isEnabled());
    awaitTask(d.save());
    ASSERT_EQ(server.requestCount(QStringLiteral("core/sys/user/w/counterparty_assignment.do")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/customer/w/update.do")), 0);
    const JsonValue body =
        server.lastRequest(QStringLiteral("core/sys/user/w/counterparty_assignment.do"))->json();
    EXPECT_EQ(body, JsonValue(JsonObject{{"type", "CUSTOMER"}, {"id", "c1"}, {"userId", "u7"}}));
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.last().at(0).value<BasicLocalVoPtr>()->name, QStringLiteral("甲客户"));
}

TEST_F(CounterpartyDialogTest, WithoutTheKindsReadRightNoContactIsShownOrAsked) {
    auto dialog = std::make_unique<AddPartnerDialog>(nullptr);
    auto& d = show(std::move(dialog), QSize(500, 300));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(d.assignmentVisible());
    EXPECT_EQ(server.requestCount(QStringLiteral("core/sys/user/r/counterparty_assignment.ajax")), 0);
    EXPECT_EQ(d.findChild<QWidget*>(QStringLiteral("counterpartyContact")), nullptr);
    // A new one is changed from the start; an empty name is refused.
    EXPECT_TRUE(d.saveButton()->isEnabled());
    awaitTask(d.save());
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/partner/w/insert.do")), 0);
}

}  // namespace
