#include "components/desktop/basic/batch/batch_linker.h"
#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/batch/show_batch.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/input_unit_price.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "demo_routes.h"
#include "model/basic/local/machine_vo.h"
#include "model/basic/local/managed_area_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"

#include <QDir>
#include <QFormLayout>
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
