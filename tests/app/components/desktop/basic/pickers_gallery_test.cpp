#include "components/desktop/basic/batch/animated_number.h"
#include "components/desktop/basic/batch/batch_linker.h"
#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/batch/show_batch.h"
#include "components/desktop/basic/dictionary/dictionary_flyout.h"
#include "components/desktop/basic/dictionary/dictionary_multi_combo_box.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/input_unit_price.h"
#include "components/desktop/basic/item/show_item.h"
#include "components/desktop/basic/multi_field_selector.h"
#include "components/desktop/basic/search_item.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/select_unit_config.h"
#include "components/desktop/basic/show_basic.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/search_data/search_data_holder.h"
#include "demo_routes.h"
#include "model/basic/local/machine_vo.h"
#include "model/basic/local/managed_area_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>

// Pictures of the main pickers, for review: build/tests/pickers_gallery/.
class PickersGalleryTest : public PickerWindowTest {
protected:
    PickersGalleryTest() {
        rights = {QStringLiteral("basic_machine_w"), QStringLiteral("basic_machine_r"),
                  QStringLiteral("basic_team_w"), QStringLiteral("basic_team_r")};
    }
    void SetUp() override {
        PickerWindowTest::SetUp();
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
        routeDictionary(QStringLiteral("biz_stock_type"), {{"0", "合格", ""}, {"1", "次品", ""}});
        addUnits();
        folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/pickers_gallery");
        QDir().mkpath(folder);
        window->setStyleSheet(QStringLiteral("background: #F5F6F8;"));
        window->resize(760, 640);
    }
    void shoot(const QString& name) {
        processEventsFor(std::chrono::milliseconds(50));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        const QImage image = window->grab().toImage();
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        EXPECT_EQ(QImage(path).size(), image.size());
    }
    QString folder;
};

TEST_F(PickersGalleryTest, MachinePickerWithAreaBadgesAndValueDisplays) {
    LocalBLoC* areas = provider->local(QStringLiteral("managedArea"));
    for (const auto& [id, name] : {std::pair{"w1", "一车间"}, std::pair{"w2", "二车间"}}) {
        auto a = std::make_shared<ManagedAreaVo>();
        a->id = QString::fromLatin1(id);
        a->name = QString::fromUtf8(name);
        a->type = QStringLiteral("W");
        a->sts = QStringLiteral("Y");
        areas->add(a);
    }
    LocalBLoC* machines = provider->local(QStringLiteral("machine"));
    int n = 0;
    for (const auto& [name, area] : {std::pair<const char*, const char*>{"数控车床 CK6140", "w1"},
                                     {"立式加工中心 VMC850", "w2"},
                                     {"激光切割机 3015", nullptr},
                                     {"数控车床 CK6150", "w1"}}) {
        auto m = std::make_shared<MachineVo>();
        m->id = QStringLiteral("m%1").arg(++n);
        m->name = QString::fromUtf8(name);
        if (area)
            m->managedAreaId = QString::fromLatin1(area);
        m->sts = QStringLiteral("Y");
        machines->add(m);
    }
    processEventsFor(std::chrono::milliseconds(0));

    auto* form = new QFormLayout();
    static_cast<QVBoxLayout*>(window->layout())->addLayout(form);
    SelectMasterDataConfig c;
    c.clock = &clock;
    c.placeholder = QStringLiteral("指派设备");
    c.managedAreaGetter = [] { return std::optional<QString>(QStringLiteral("w1")); };
    c.onChanged = [](const BasicLocalVoPtr&) {};
    auto* machine = new SelectMachine(c, window.get());
    form->addRow(QStringLiteral("设备"), machine);
    ShowItemNumberConfig number;
    number.amount = Decimal(360);
    number.unitId = QStringLiteral("xiang");
    form->addRow(QStringLiteral("数量"), new ShowItemNumber(number, window.get()));
    ShowPriceInfoConfig price;
    price.price = Decimal::parse(u"12.5");
    price.unitId = QStringLiteral("ge");
    price.total = Decimal(4500);
    price.canSeePrice = true;
    price.alignment = Qt::AlignLeft;
    form->addRow(QStringLiteral("价格"), new ShowPriceInfo(price, window.get()));
    form->addRow(QStringLiteral("单位"),
                 new ShowUnitChain(QStringLiteral("xiang"), std::nullopt, window.get()));
    place(new QWidget(window.get()));
    open(machine->picker()->selectBox());
    shoot(QStringLiteral("machine_picker"));
    EXPECT_EQ(shownLabels(machine->picker()->selectBox()).size(), 4)
        << "four machines; no list page without dialogs";
}

TEST_F(PickersGalleryTest, QuantityPriceBatchAndLinker) {
    auto* form = new QFormLayout();
    form->setVerticalSpacing(14);
    static_cast<QVBoxLayout*>(window->layout())->addLayout(form);
    InputUnitNumberConfig qty;
    qty.chainUnitId = QStringLiteral("xiang");
    qty.amount = Decimal(3);
    qty.isRequired = true;
    form->addRow(QStringLiteral("合格数"), new InputUnitNumber2(qty, window.get()));
    InputUnitNumberConfig mismatch;
    mismatch.chainUnitId = QStringLiteral("t");
    mismatch.compareUnitId = QStringLiteral("ge");
    form->addRow(QStringLiteral("重量"), new InputUnitNumber2(mismatch, window.get()));
    provider->local(QStringLiteral("customer"))->add(pickerRecord("c-001", "华东齿轮厂"));
    InputUnitPriceConfig priceConfig;
    priceConfig.chainUnitId = QStringLiteral("ge");
    priceConfig.price = Decimal::parse(u"8.5");
    priceConfig.unitId = QStringLiteral("ge");
    priceConfig.bizType = QStringLiteral("customer");
    priceConfig.traderId = QStringLiteral("c-001");
    priceConfig.targetId = QStringLiteral("i-gearbox");
    auto* price = new InputUnitPrice(priceConfig, window.get());
    form->addRow(QStringLiteral("单价"), price);
    SelectReadyBatchConfig batch;
    auto entry = [](const char* id, qint64 type, const char* amount) {
        auto e = std::make_shared<StockDistributedVo>(QString::fromLatin1(id));
        e->stockType = type;
        e->amount = Decimal::parse(QString::fromLatin1(amount));
        return e;
    };
    batch.batchList = {entry("b-turn-0503", 0, "24"), entry("b-fl-0502", 0, "0")};
    batch.unitId = QStringLiteral("ge");
    form->addRow(QStringLiteral("批次"), new SelectReadyBatch(batch, window.get()));
    auto record = std::make_shared<MatBatchVo>(QStringLiteral("CX250503"));
    record->id = QStringLiteral("b-turn-0503");
    record->expandNum = 2;
    BatchLinkerConfig link;
    link.nodeId = QStringLiteral("n-turn");
    link.unitId = QStringLiteral("ge");
    link.batchList = {std::make_shared<StockDistributedVo>(QStringLiteral("b-turn-0503"), record)};
    auto* linker = new BatchLinker(link, window.get());
    form->addRow(QStringLiteral("批次关联"), linker);
    form->addRow(QStringLiteral("批次行"),
                 new ShowBatch(*entry("b-x", 1, "-3"), false, std::nullopt, true, window.get()));
    place(new QWidget(window.get()));
    linker->chooseMode(1);
    ASSERT_TRUE(waitUntil([&] { return !linker->derivedBatches().empty(); }));
    awaitTask(price->pressHistory());
    ASSERT_NE(price->flyout(), nullptr);
    shoot(QStringLiteral("quantity_price_batch"));
}

TEST_F(PickersGalleryTest, DictionaryUnitFieldAndItemPickers) {
    const auto entries = [](std::initializer_list<std::pair<const char*, const char*>> list) {
        JsonObject data;
        for (const auto& [value, text] : list)
            data.insert(QString::fromUtf8(value),
                        JsonValue(JsonObject{{QStringLiteral("value"), QString::fromUtf8(value)},
                                             {QStringLiteral("text"), QString::fromUtf8(text)}}));
        return JsonValue(data);
    };
    const JsonValue nodeTypes = entries({{"1", "原料"}, {"2", "半成品"}, {"3", "成品"}});
    const JsonValue unitTypes = entries({{"B", "计数"}, {"W", "重量"}});
    server.route(QStringLiteral("application/g/load_dictionary.ajax"), [=](const RecordedRequest& r) {
        return FakeReply::json(r.queryValue(QStringLiteral("dickey")) == u"basic_unit_type" ? unitTypes
                                                                                            : nodeTypes);
    });
    auto item = std::make_shared<ItemVo>();
    item->id = QStringLiteral("i-6204");
    item->name = QStringLiteral("深沟球轴承 6204");
    item->sts = QStringLiteral("Y");
    item->code = QStringLiteral("6204-2RS");
    provider->local(QStringLiteral("item"))->add(item);
    processEventsFor(std::chrono::milliseconds(0));

    auto* form = new QFormLayout();
    form->setVerticalSpacing(14);
    static_cast<QVBoxLayout*>(window->layout())->addLayout(form);
    DictionaryMultiComboBoxConfig multi;
    multi.type = QStringLiteral("basic_node_type");
    multi.values = QStringList{QStringLiteral("1"), QStringLiteral("3")};
    form->addRow(QStringLiteral("节点类型"), new DictionaryMultiComboBox(multi, clock, window.get()));
    auto holder = SearchDataHolder::create();
    FlyoutDictionaryConfig flyout;
    flyout.holder = holder.get();
    form->addRow(QStringLiteral("类型筛选"), new FlyoutDictionary(flyout, window.get()));
    SelectUnitConfigOptions unit;
    unit.value = QStringLiteral("xiang");
    form->addRow(QStringLiteral("单位"), new SelectUnitConfig(unit, window.get()));
    MultiFieldSelectorConfig fields;
    fields.options = {{QStringLiteral("belong_item_id"), QStringLiteral("产品")},
                      {QStringLiteral("node_id"), QStringLiteral("工序节点")},
                      {QStringLiteral("batch_code"), QStringLiteral("批次号")}};
    fields.values = {fields.options[0], fields.options[2]};
    fields.maxTags = 2;
    fields.placeholder = QStringLiteral("汇总字段");
    form->addRow(QStringLiteral("汇总"), new MultiFieldSelector(fields, clock, window.get()));
    SearchItemConfig search;
    search.idKey = QStringLiteral("simple#itemId");
    search.textKey = QStringLiteral("itemId#itemName");
    search.searchDataHolder = holder.get();
    search.placeholder = QStringLiteral("所属产品查询");
    search.textSearch = true;
    search.showSubmitButton = true;
    form->addRow(QStringLiteral("产品"), new SearchItem(search, clock, window.get()));
    form->addRow(QStringLiteral("产品行"), new ShowItemRow(QStringLiteral("i-6204"), clock, window.get()));
    ShowItemOptions icon;
    icon.iconOnly = true;
    auto* names = new QWidget(window.get());
    auto* namesRow = new QHBoxLayout(names);
    namesRow->setContentsMargins(0, 0, 0, 0);
    namesRow->addWidget(new ShowItem(QStringLiteral("i-6204"), {}, clock, names));
    namesRow->addWidget(new ShowItem(QStringLiteral("i-6204"), icon, clock, names));
    namesRow->addStretch(1);
    form->addRow(QStringLiteral("产品名"), names);
    AnimatedNumberConfig count;
    count.value = 12.5;
    form->addRow(QStringLiteral("批次数量"), new AnimatedNumber(count, clock, window.get()));
    place(new QWidget(window.get()));
    ASSERT_TRUE(waitUntil([&] { return window->findChild<DictionaryFlyout*>()->isVisible(); }));
    clock.advance(std::chrono::milliseconds(200));
    shoot(QStringLiteral("dictionary_unit_field_item"));
}
