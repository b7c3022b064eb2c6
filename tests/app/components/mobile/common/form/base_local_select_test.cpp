#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/list/searches/sheet_local_vo.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "utils/detached_task.h"

#include "app/components/mobile/common/list/mobile_list_test_support.h"

#include <QLineEdit>

class BaseLocalSelectTest : public MobileListTest {
protected:
    // Shelves "shelf-0" … named as given.
    QList<BasicLocalVoPtr> shelves(const QStringList& names) {
        QList<BasicLocalVoPtr> out;
        for (int i = 0; i < names.size(); ++i) {
            BasicLocalVoPtr record = mobileListRecord(u"shelf-" + QString::number(i), names[i]);
            provider->local(QStringLiteral("shelf"))->add(record);
            out << record;
        }
        return out;
    }
    BaseLocalSelect* place(BaseLocalSelectOptions options) {
        auto* select =
            new BaseLocalSelect(QStringLiteral("库位"), QStringLiteral("shelf"), std::move(options));
        layout->addWidget(new FormLabelMobile(QStringLiteral("库位"), select));
        layout->addStretch();
        window->show();
        return select;
    }
    // The record sheet once it stands fully open.
    SheetLocalVo* openSheet() {
        SheetLocalVo* sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            sheet = window->findChild<SheetLocalVo*>();
            auto* route = sheet ? ModalBottomSheetRoute::of(sheet) : nullptr;
            return route && !route->isPopped() && route->progress() == 1.0;
        }));
        return sheet;
    }
    bool sheetGone() {
        return waitUntil([&] { return window->findChildren<ModalBottomSheetRoute*>().isEmpty(); });
    }
};

TEST_F(BaseLocalSelectTest, TheRequiredFlagDrivesTheMarkAndTheError) {
    struct Case {
        std::optional<bool> isRequired;
        bool mark;
        QString error;
    };
    for (const Case& c : {Case{std::nullopt, false, QString()}, Case{false, false, QString()},
                          Case{true, true, QStringLiteral("请选择")}}) {
        BaseLocalSelectOptions options;
        options.isRequired = c.isRequired;
        BaseLocalSelect select(QStringLiteral("员工"), QStringLiteral("employe"), options);
        EXPECT_EQ(select.hasValidator(), c.mark);
        EXPECT_EQ(
            FormLabelMobile(QStringLiteral("员工"),
                            new BaseLocalSelect(QStringLiteral("员工"), QStringLiteral("employe"), options))
                .requiredMark(),
            c.mark);
        EXPECT_EQ(select.config().style, SearchDisplayStyle::formCell);
        EXPECT_FALSE(select.isSearchMode()) << "the owner holds the value";
        EXPECT_EQ(select.validate(), c.error.isEmpty());
        EXPECT_EQ(select.errorText(), c.error);
    }
    EXPECT_EQ(BaseLocalSelect::requiredError(QString()), QStringLiteral("请选择"));
    EXPECT_EQ(BaseLocalSelect::requiredError(QStringLiteral("shelf-1")), QString());
}

TEST_F(BaseLocalSelectTest, APickInTheSheetReachesTheOwnerAndClearsTheError) {
    const QList<BasicLocalVoPtr> records = shelves({"A-01", "A-02", "B-01"});
    BasicLocalVoPtr picked;
    int calls = 0;
    BaseLocalSelectOptions options;
    options.isRequired = true;
    options.value = QStringLiteral("shelf-0");
    options.voTest = [](const BasicLocalVoPtr& r) { return r->name != std::optional<QString>("B-01"); };
    options.onChanged = [&](const BasicLocalVoPtr& r) {
        picked = r;
        ++calls;
    };
    BaseLocalSelect* select = place(std::move(options));
    EXPECT_EQ(select->shownLabel(), QStringLiteral("A-01"));

    startDetached(select->tap());
    SheetLocalVo* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->filterField()->placeholderText(), QStringLiteral("输入库位名称"))
        << "titled by the name";
    EXPECT_EQ(sheet->rowNames(), (QStringList{"A-01", "A-02"})) << "the record test filters the sheet";
    EXPECT_EQ(sheet->selectedList().size(), 1) << "the sheet starts with the current pick";
    auto* route = ModalBottomSheetRoute::of(sheet);
    EXPECT_NEAR(route->sheet()->height(), window->height() * 0.72, 2.0);
    shoot(window.get(), QStringLiteral("base_local_select_sheet"));
    ASSERT_TRUE(sheet->tapRow(QStringLiteral("shelf-1")));
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked->id, QStringLiteral("shelf-1"));
    EXPECT_EQ(select->shownLabel(), QStringLiteral("A-02"));
    EXPECT_TRUE(select->errorText().isEmpty());

    // Dismissed: the owner hears nothing.
    ASSERT_TRUE(sheetGone());
    startDetached(select->tap());
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    ModalBottomSheetRoute::of(sheet)->pop();
    ASSERT_TRUE(sheetGone());
    EXPECT_EQ(calls, 1);
    shoot(window.get(), QStringLiteral("base_local_select_field"));
}

TEST_F(BaseLocalSelectTest, SeveralPicksGoToTheMultiCallback) {
    const QList<BasicLocalVoPtr> records = shelves({"A-01", "A-02", "B-01"});
    std::optional<QList<BasicLocalVoPtr>> picks;
    BaseLocalSelectOptions options;
    options.multiple = true;
    options.values = QList<BasicLocalVoPtr>{records[2]};
    options.onMultiChanged = [&](const QList<BasicLocalVoPtr>& list) { picks = list; };
    BaseLocalSelect* select = place(std::move(options));

    startDetached(select->tap());
    SheetLocalVo* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->selectedList().size(), 1);
    ASSERT_TRUE(sheet->tapRow(QStringLiteral("shelf-0")));
    sheet->confirm();
    ASSERT_TRUE(waitUntil([&] { return picks.has_value(); }));
    QStringList ids;
    for (const BasicLocalVoPtr& r : *picks)
        ids << *r->id;
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"shelf-0", "shelf-2"}));
    EXPECT_TRUE(select->validate()) << "not required";
}
