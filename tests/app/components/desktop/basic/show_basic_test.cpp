#include "components/desktop/basic/show_basic.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/creation_origin_badge/creation_origin_badge.h"

class ShowBasicTest : public PickerWindowTest {};

TEST_F(ShowBasicTest, ShowsTheNameByIdAndFillsInWhenTheRecordArrives) {
    ShowBasicOptions options;
    options.emptyText = QStringLiteral("未知");
    options.prefix = QStringLiteral("设备：");
    auto* view = new ShowMachine(QStringLiteral("m1"), options, window.get());
    EXPECT_EQ(view->shownText(), QStringLiteral("设备：未知"));
    EXPECT_EQ(view->getText(), std::nullopt);
    provider->local(QStringLiteral("machine"))->add(pickerRecord("m1", "激光切割机"));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(view->shownText(), QStringLiteral("设备：激光切割机"));
    EXPECT_EQ(view->toolTip(), QStringLiteral("设备：激光切割机"));
}

TEST_F(ShowBasicTest, TemplateSuffixFollowsOnlyAFoundName) {
    provider->local(QStringLiteral("processTemplate"))->add(pickerRecord("p1", "标准工艺"));
    ShowBasicOptions options;
    options.suffix = QStringLiteral(":");
    options.emptyText = QStringLiteral("-");
    EXPECT_EQ(ShowTemplate(QStringLiteral("p1"), options, window.get()).shownText(),
              QStringLiteral("标准工艺:"));
    EXPECT_EQ(ShowTemplate(QStringLiteral("p2"), options, window.get()).shownText(), QStringLiteral("-"));
}

TEST_F(ShowBasicTest, UserBadgeShowsForAgentRecordsEvenWhenTheUserIsUnknown) {
    ShowBasicOptions options;
    options.emptyText = QStringLiteral("未知用户");
    ShowUser user(QStringLiteral("u-9"), true, options, window.get());
    EXPECT_EQ(user.name()->shownText(), QStringLiteral("未知用户"));
    auto* badge = user.findChild<CreationOriginBadge*>();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), QStringLiteral("AI"));
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("AI 代创建"));
    ShowUser plain(QStringLiteral("u-9"), std::nullopt, options, window.get());
    EXPECT_TRUE(plain.findChild<CreationOriginBadge*>()->text().isEmpty());
}

TEST_F(ShowBasicTest, UnitShowsTheConversionNoteOnlyForADerivedCountedUnit) {
    addUnits();
    EXPECT_EQ(ShowUnit(QStringLiteral("xiang"), {}, window.get()).shownText(), QStringLiteral("箱(12盒)"));
    EXPECT_EQ(ShowUnit(QStringLiteral("ge"), {}, window.get()).shownText(), QStringLiteral("个"));
    EXPECT_EQ(ShowUnit(QStringLiteral("t"), {}, window.get()).shownText(), QStringLiteral("吨"));
}

TEST_F(ShowBasicTest, UnitChainTooltipSpellsOutEveryStep) {
    addUnits();
    EXPECT_EQ(show_basic::unitChainLines(provider->unitBloc(), QStringLiteral("xiang"), Decimal(3)),
              (QStringList{"1箱 = 12盒，1盒 = 10个", "共 3箱 = 36盒 = 360个"}));
    EXPECT_TRUE(show_basic::unitChainLines(provider->unitBloc(), QStringLiteral("ge"), Decimal(3)).isEmpty());
}

TEST_F(ShowBasicTest, ACircularUnitChainEndsTheTooltipAndShowsTheNumberAsUnknown) {
    LocalUnitBloc& units = provider->unitBloc();
    units.add(pickerUnit("a", "甲", "B", QStringLiteral("b"), QStringLiteral("2")));
    units.add(pickerUnit("b", "乙", "B", QStringLiteral("a"), QStringLiteral("3")));
    const QStringList lines = show_basic::unitChainLines(units, QStringLiteral("a"), Decimal(1));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].count(QLatin1Char('=')), 6) << "six steps at most";
    ShowItemNumberConfig c;
    c.amount = Decimal(12);
    c.unitId = QStringLiteral("a");
    ShowItemNumber number(c, window.get());
    EXPECT_EQ(number.shownText(), QStringLiteral("未知"));
    EXPECT_TRUE(number.tooltipText().isEmpty());
}

TEST_F(ShowBasicTest, ItemNumberCasesFollowNumberAmountAndUnitText) {
    addUnits();
    struct Case {
        const char* name;
        ShowItemNumberConfig config;
        QString text;
        bool tooltip;
    };
    auto cfg = [](std::optional<Decimal> number, std::optional<Decimal> amount, std::optional<QString> unit,
                  std::optional<QString> unitText = std::nullopt) {
        ShowItemNumberConfig c;
        c.number = number;
        c.amount = amount;
        c.unitId = unit;
        c.unitText = unitText;
        c.emptyText = QStringLiteral("-");
        return c;
    };
    const QList<Case> cases{
        {"zero amount shows 0 whatever emptyText", cfg(std::nullopt, Decimal(0), QStringLiteral("ge")), "0",
         false},
        {"zero number shows emptyText", cfg(Decimal(0), std::nullopt, QStringLiteral("ge")), "-", false},
        {"amount converted into the unit", cfg(std::nullopt, Decimal(360), QStringLiteral("xiang")),
         "3箱(12盒)", true},
        {"fixed unit text, no tooltip",
         cfg(Decimal::parse(u"2.5"), std::nullopt, QStringLiteral("xiang"), "件"), "2.5 件", false},
    };
    for (const Case& c : cases) {
        ShowItemNumber view(c.config, window.get());
        EXPECT_EQ(view.shownText(), c.text) << c.name;
        EXPECT_EQ(!view.tooltipText().isEmpty(), c.tooltip) << c.name;
    }
}

TEST_F(ShowBasicTest, PriceInfoShowsPriceOverAbsoluteTotalOrNoRight) {
    addUnits();
    ShowPriceInfoConfig c;
    c.price = Decimal::parse(u"12.5");
    c.unitId = QStringLiteral("ge");
    c.total = Decimal::parse(u"-25");
    c.canSeePrice = true;
    EXPECT_EQ(ShowPriceInfo(c, window.get()).lines(), (QStringList{"12.5 元/个", "25 元"}));
    c.unitId.reset();
    EXPECT_EQ(ShowPriceInfo(c, window.get()).lines().first(), QStringLiteral("12.5 元"));
    c.canSeePrice = false;
    EXPECT_EQ(ShowPriceInfo(c, window.get()).lines(), QStringList{"无权限"});
}

TEST_F(ShowBasicTest, DictionaryTextFillsInWhenLoadedAndTakesItsClassColour) {
    routeDictionary(QStringLiteral("biz_alloc_sts"), {{"1", "已完成", "font-danger"}, {"2", "草稿", ""}});
    ShowBasicOptions options;
    options.prefix = QStringLiteral("[");
    options.suffix = QStringLiteral("]");
    ShowDic danger(QStringLiteral("biz_alloc_sts"), QStringLiteral("1"), true, options, window.get());
    EXPECT_EQ(danger.text(), QStringLiteral("[]")) << "prefix and suffix alone until it loads";
    ASSERT_TRUE(waitUntil([&] { return danger.text() == QStringLiteral("[已完成]"); }));
    EXPECT_EQ(danger.palette().color(QPalette::WindowText), QColor::fromRgba(0xFFF22F35));
    ShowStsDic missing(QStringLiteral("biz_alloc_sts"), QStringLiteral("9"), std::nullopt, window.get());
    EXPECT_TRUE(missing.text().isEmpty());
    EXPECT_EQ(server.requestCount(QStringLiteral("application/g/load_dictionary.ajax")), 1);
}
