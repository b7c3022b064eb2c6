#include "components/desktop/common/form_label.h"
#include "components/desktop/common/form_table.h"
#include "components/desktop/common/lazy_tooltip.h"
#include "components/desktop/common/vm_table_view.h"

#include "fake_clock.h"
#include "model/biz/item_vo.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

struct TableGalleryLine {
    QString process;
    QString amount;
    TableGalleryLine copy() const { return *this; }
};

QIcon tableGalleryPicture(const QColor& color) {
    QPixmap pixmap(84, 84);
    pixmap.fill(color.lighter(170));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(18, 18, 48, 48));
    return QIcon(pixmap);
}

}  // namespace

// Pictures of the table view, the form controls and the lazy tooltip, for review:
// build/tests/controls_gallery/.
class TableAndFormGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/controls_gallery");
        QDir().mkpath(folder);
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("tableAndFormGallery"));
        window->setStyleSheet(QStringLiteral("#tableAndFormGallery { background: #F5F6F8; }"));
    }
    void TearDown() override { window.reset(); }

    void showWindow(QSize size) {
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        processEventsFor(std::chrono::milliseconds(0));
    }
    void shoot(QWidget* widget, const QString& name) {
        processEventsFor(std::chrono::milliseconds(0));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        const QImage image = widget->grab().toImage();
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        EXPECT_EQ(QImage(path).size(), image.size()) << name.toStdString();
    }

    FakeClock clock;
    QString folder;
    std::unique_ptr<QWidget> window;
};

TEST_F(TableAndFormGalleryTest, TableViewExpandedCollapsedAndLoading) {
    VMTableViewConfig config;
    config.design = TableDesign{{{190, false}, {1, true}}};
    const QColor colors[] = {QColor(0x37, 0x80, 0xF4), QColor(0x2E, 0xB8, 0x72), QColor(0xF5, 0x9E, 0x0B),
                             QColor(0xE1, 0x4D, 0x4D), QColor(0x8B, 0x5C, 0xF6)};
    const char* names[] = {
        "齿轮箱总成 GB-200", "传动轴 φ40×620", "法兰盘 DN80", "轴承座 UCP205", "电机支架（左）焊接件加长型号",
        "端盖 A 型",         "联轴器 L-50"};
    for (int i = 0; i < 7; ++i) {
        TableRowTile t;
        t.key = QString::number(i);
        t.title = QString::fromUtf8(names[i]);
        t.subtitle = i % 2 ? QStringLiteral("传动系列") : QStringLiteral("结构件");
        t.cells = {QStringLiteral("%1 件").arg(i * 12 + 3)};
        t.picture = tableGalleryPicture(colors[i % 5]);
        config.rows.append(t);
    }
    auto* search = new QLineEdit();
    search->setPlaceholderText(QStringLiteral("搜索产品名称"));
    auto* content = new QLabel(QStringLiteral("产品视图"));
    content->setAlignment(Qt::AlignCenter);
    auto* view = new VMTableView(config, search, content, new QLabel(QStringLiteral("‹  1 / 3  ›")), clock,
                                 window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    showWindow(QSize(900, 640));
    view->pressRow(4);
    clock.advance(std::chrono::milliseconds(0));
    view->pressRow(1);
    view->setHandleHovered(true);
    clock.advance(std::chrono::milliseconds(100));
    shoot(window.get(), QStringLiteral("table_view_moving_mark"));
    clock.advance(std::chrono::milliseconds(300));
    shoot(window.get(), QStringLiteral("table_view"));
    // Driven from the keyboard: the focus border on the current row.
    view->list()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->list(), Qt::Key_Down);
    QTest::keyClick(view->list(), Qt::Key_Down);
    view->setHandleHovered(false);
    clock.advance(std::chrono::milliseconds(200));
    shoot(window.get(), QStringLiteral("table_view_keyboard"));
    view->toggleCollapsed();
    clock.advance(std::chrono::milliseconds(300));
    view->setHandleHovered(false);
    clock.advance(std::chrono::milliseconds(200));
    shoot(window.get(), QStringLiteral("table_view_collapsed"));
    view->toggleCollapsed();
    config.loading = true;
    view->setConfig(config);
    clock.advance(std::chrono::milliseconds(300));
    shoot(window.get(), QStringLiteral("table_view_loading"));
    config.loading = false;
    config.rows.clear();
    view->setConfig(config);
    shoot(window.get(), QStringLiteral("table_view_empty"));
}

TEST_F(TableAndFormGalleryTest, FormLabelsTableAndTooltip) {
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);
    FormLabel::Config name;
    name.label = QStringLiteral("产品名称");
    name.isRequired = true;
    column->addWidget(new FormLabel(name, new QLineEdit(QStringLiteral("齿轮箱总成"))));
    FormLabel::Config memo;
    memo.label = QStringLiteral("备注");
    memo.isHeader = true;
    column->addWidget(new FormLabel(memo, new QLineEdit()));
    column->addWidget(new FormLabelRow(QStringLiteral("产品编码"), QStringLiteral("GB-200-2024-0001")));

    auto rows = std::make_shared<QList<std::shared_ptr<TableGalleryLine>>>();
    rows->append(
        std::make_shared<TableGalleryLine>(TableGalleryLine{QStringLiteral("下料"), QStringLiteral("12")}));
    rows->append(
        std::make_shared<TableGalleryLine>(TableGalleryLine{QStringLiteral("车削"), QStringLiteral("8")}));
    rows->append(std::make_shared<TableGalleryLine>(TableGalleryLine{QStringLiteral("热处理"), QString()}));
    FormTable<TableGalleryLine>::Config tc;
    tc.columns = {{ColumnWidth::fixed(140), QStringLiteral("process"), QStringLiteral("工序")},
                  {ColumnWidth::flexible(1), QStringLiteral("amount"), QStringLiteral("数量")},
                  {ColumnWidth::flexible(1), QStringLiteral("memo"), QStringLiteral("备注")}};
    tc.btnCtrl = BtnCtrl::both();
    tc.rows = rows;
    tc.rowBuilder = [](QWidget* parent, const std::shared_ptr<TableGalleryLine>& line, int) {
        return QList<QWidget*>{FormTextTd::text(line->process, parent),
                               new FormInputTd(new QLineEdit(line->amount), false, parent)};
    };
    tc.options.maxHeight = 200;
    column->addWidget(new FormTable<TableGalleryLine>(tc));

    SaveButton::Config sc;
    sc.url = QStringLiteral("basic/item/w/update.do");
    column->addWidget(new SaveButton(sc));

    LazyTooltipConfig lc;
    lc.builder = [](QWidget*) -> QWidget* {
        auto* label = new QLabel(
            QStringLiteral("<b>产品名称:</b> 齿轮箱总成<br><b>单位:</b> 件<br><b>备注:</b> 需外协热处理"));
        return label;
    };
    auto* target = new LazyTooltip(lc, new QLabel(QStringLiteral("悬停查看详情 ⓘ")), clock);
    target->setMouseConnected(true);
    column->addSpacing(40);
    column->addWidget(target);
    column->addStretch();
    showWindow(QSize(720, 600));
    ASSERT_TRUE(target->ensureTooltipVisible());
    clock.advance(std::chrono::milliseconds(150));
    shoot(window.get(), QStringLiteral("form_controls_and_tooltip"));
}
