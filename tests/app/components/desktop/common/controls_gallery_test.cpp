#include "components/desktop/common/adaptive_confirm_dialog.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/pagination.h"
#include "components/desktop/common/select_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/vm_tab_view.h"

#include "fake_clock.h"
#include "model/sys/common_page.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// Pictures of the controls in their main states, for review: build/tests/controls_gallery/.
class ControlsGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/controls_gallery");
        QDir().mkpath(folder);
        window = std::make_unique<QWidget>();
        window->setStyleSheet(QStringLiteral("background: #F5F6F8;"));
        window->resize(760, 620);
    }
    void TearDown() override { window.reset(); }

    void showWindow() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        processEventsFor(std::chrono::milliseconds(0));
    }

    // Grabs `widget` into `name`.png and checks the picture was written at the widget's size.
    void shoot(QWidget* widget, const QString& name) {
        processEventsFor(std::chrono::milliseconds(0));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        const QImage image = widget->grab().toImage();
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        const QImage back(path);
        EXPECT_EQ(back.size(), image.size()) << name.toStdString();
        EXPECT_FALSE(back.isNull());
    }

    FakeClock clock;
    QString folder;
    std::unique_ptr<QWidget> window;
};

TEST_F(ControlsGalleryTest, InputsWithOpenPopups) {
    auto* form = new QFormLayout(window.get());
    form->setContentsMargins(20, 20, 20, 20);
    form->setVerticalSpacing(14);

    SelectBoxConfig sc;
    sc.itemsBuilder = [] {
        QList<SelectBoxItem> items;
        int i = 0;
        for (const char* label :
             {"钢板 Q235 3mm", "钢板 Q235 5mm", "铝板 6061", "铜管 φ12", "不锈钢螺丝 M6"}) {
            SelectBoxItem item{QVariant(i), QString::fromUtf8(label)};
            item.selected = i == 1;
            items.append(item);
            ++i;
        }
        return items;
    };
    sc.controlItems = [] {
        return QList<SelectBoxItem>{SelectBoxItem{std::nullopt, QStringLiteral("+ 新增物料")}};
    };
    sc.placeholder = QStringLiteral("请选择物料");
    sc.clearButtonEnabled = true;
    auto* select = new SelectBox(sc, clock, window.get());
    form->addRow(QStringLiteral("物料"), select);

    SelectBoxConfig mc = sc;
    mc.multiple = true;
    mc.values = {QStringLiteral("甲班"), QStringLiteral("乙班"), QStringLiteral("丙班"),
                 QStringLiteral("丁班")};
    mc.maxTags = 2;
    form->addRow(QStringLiteral("班组"), new SelectBox(mc, clock, window.get()));

    DecimalBoxConfig dc;
    dc.value = Decimal::parse(QStringLiteral("12345678901234567.123456"));
    dc.precision = 6;
    dc.onChanged = [](const std::optional<Decimal>&) {};
    form->addRow(QStringLiteral("数量"), new DecimalBox(dc, window.get()));
    DecimalBoxConfig ic = dc;
    ic.value = Decimal(3);
    ic.spinButtonPlacement = SpinButtonPlacement::inline_;
    form->addRow(QStringLiteral("件数"), new DecimalBox(ic, window.get()));

    VMDatePickerConfig rc;
    rc.isSingle = false;
    rc.label = QStringLiteral("创建日期");
    rc.value = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    rc.endValue = QDateTime(QDate(2024, 3, 9), QTime(0, 0));
    form->addRow(QStringLiteral("区间"), new VMDatePicker(rc, clock, window.get()));
    VMDatePickerConfig dpc;
    dpc.showTime = true;
    dpc.showNow = true;
    dpc.value = QDateTime(QDate(2024, 3, 5), QTime(8, 30));
    dpc.onChanged = [](const std::optional<QDateTime>&) {};
    auto* date = new VMDatePicker(dpc, clock, window.get());
    form->addRow(QStringLiteral("日期"), date);

    TextInputConfig tc;
    tc.placeholder = QStringLiteral("请输入备注");
    tc.isRequired = true;
    auto* text = new TextInput(tc, window.get());
    form->addRow(QStringLiteral("备注"), text);
    TextInputConfig pc;
    pc.password = true;
    pc.value = QStringLiteral("123456");
    pc.filled = true;
    form->addRow(QStringLiteral("密码"), new TextInput(pc, window.get()));

    VMComboBoxConfig cc;
    cc.items = {{1, QStringLiteral("普通库存")}, {2, QStringLiteral("不良品")}};
    cc.value = 1;
    cc.clearable = true;
    cc.onChanged = [](const std::optional<QVariant>&) {};
    form->addRow(QStringLiteral("库存类型"), new VMComboBox(cc, window.get()));
    VMSwitch::Config swc;
    swc.value = true;
    swc.onChanged = [](bool) {};
    form->addRow(QStringLiteral("启用"), new VMSwitch(swc, window.get()));
    form->addRow(QStringLiteral("勾选"),
                 new VMCheckBox(
                     true, [](bool) {}, QStringLiteral("同时打印标签"), window.get()));
    form->addRow(QStringLiteral("刷新"), new RefreshButton([]() -> QCoro::Task<> { co_return; }, clock,
                                                           QStringLiteral("刷新"), window.get()));
    showWindow();
    shoot(window.get(), QStringLiteral("inputs"));

    // The select list open under its field, with a text typed.
    select->lineEdit()->setFocus(Qt::MouseFocusReason);
    clock.advance(std::chrono::milliseconds(20));
    ASSERT_TRUE(select->listOpen());
    select->lineEdit()->setText(QStringLiteral("板"));
    shoot(window.get(), QStringLiteral("select_box_open"));

    // The calendar of the single date.
    date->startField()->setFocus(Qt::MouseFocusReason);
    processEventsFor(std::chrono::milliseconds(0));
    clock.advance(std::chrono::milliseconds(10));
    ASSERT_TRUE(date->calendarOpen());
    shoot(window.get(), QStringLiteral("date_picker_open"));

    // A required field left empty.
    text->lineEdit()->setFocus(Qt::MouseFocusReason);
    select->lineEdit()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(text->errorText(), QStringLiteral("此字段为必填项"));
    shoot(window.get(), QStringLiteral("required_error"));
}

TEST_F(ControlsGalleryTest, PagerGroupsDialogChromeAndTabs) {
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(20, 20, 20, 20);
    CommonPage page;
    page.currentPage = 2;
    page.pageTotal = 12;
    page.total = 230;
    auto* pager = new Pagination(
        page, [](qint64) {}, window.get());
    pager->setFixedWidth(320);
    column->addWidget(pager);
    column->addWidget(new RadioButtonGroup(
        {{QStringLiteral("传递"), 1, {}}, {QStringLiteral("衍生"), 2, {}}}, 1,
        [](const std::optional<QVariant>&) {}, window.get()));
    column->addWidget(new ButtonGroup(
        0, {QStringLiteral("新增/编辑"), QStringLiteral("引用")}, [](int) {}, window.get()));
    CommonDialogTitle::Config tc;
    tc.title = QStringLiteral("产品同步");
    column->addWidget(new CommonDialogTitle(tc, window.get()));
    CommonDialogButton::Config fc;
    fc.onSubmit = [] {};
    fc.loading = true;
    fc.submitText = QStringLiteral("全部同步");
    column->addWidget(new CommonDialogButton(fc, window.get()));
    column->addWidget(new AsyncFilledButton(
        QStringLiteral("提交"), []() -> QCoro::Task<> { co_return; }, window.get()));
    column->addWidget(new AdaptiveConfirmPostDialog(
        QStringLiteral("提示"),
        [](QWidget* p) { return new QLabel(QStringLiteral("是否立即同步节点基础配置！"), p); }, {},
        []() -> QCoro::Task<CommonMessage> { co_return CommonMessage(true, QString()); }, nullptr,
        window.get()));
    VMTabViewConfig vc;
    vc.currentIndex = 1;
    for (int i = 0; i < 4; ++i)
        vc.tabs.append(VMTabItem{
            QStringLiteral("产品 %1").arg(i + 1),
            [i](QWidget* p) { return new QLabel(QStringLiteral("产品 %1 的编辑器").arg(i + 1), p); }, [] {}});
    vc.header = [](QWidget* p) { return new QLabel(QStringLiteral("最近打开："), p); };
    vc.footer = [](QWidget* p) { return new QLabel(QStringLiteral("<a href='#'>清空</a>"), p); };
    auto* tabs = new VMTabView(vc, clock, window.get());
    tabs->setMinimumHeight(120);
    column->addWidget(tabs, 1);
    showWindow();
    shoot(window.get(), QStringLiteral("chrome_and_tabs"));
    auto* empty = makeNoDataPlaceHolder();
    empty->resize(300, 260);
    shoot(empty, QStringLiteral("no_data"));
    delete empty;
}
