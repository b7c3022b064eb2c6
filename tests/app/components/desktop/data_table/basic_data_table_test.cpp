#include "components/desktop/data_table/basic_data_table.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/data_table/el_pagination.h"
#include "components/desktop/data_table/table_row_button.h"
#include "utils/errors.h"

#include "data_table_fixture.h"
#include "fake_clock.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {
const QString basicDataTablePath = QStringLiteral("biz/process/r/list.ajax");
}

class BasicDataTableTest : public DataTableFixture {
protected:
    std::unique_ptr<BasicDataTable> makeTable(BasicDataSourceAsync* source, bool compact = false,
                                              bool hasResource = true) {
        BasicDataTableConfig config;
        config.source = source;
        config.columns = {{QStringLiteral("编码"), 0, false, {}, {}},
                          {QStringLiteral("数量"), 120, true, {}, {}}};
        config.compact = compact;
        config.hasResource = hasResource;
        config.dataRowHeight = 35;
        auto table = std::make_unique<BasicDataTable>(std::move(config), clock);
        table->resize(720, compact ? 300 : 520);
        table->show();
        return table;
    }
    bool loaded(BasicDataSourceAsync& source) {
        return waitUntil([&] {
            return source.state() == BasicDataSourceAsync::LoadState::data ||
                   source.state() == BasicDataSourceAsync::LoadState::error;
        });
    }

    FakeClock clock;
};

TEST_F(BasicDataTableTest, ShowsPagesFillsTheLastPageAndRestartsAtPageOneKeepingThePageSize) {
    routeList(basicDataTablePath, 223);
    auto holder = SearchDataHolder::create();
    BasicDataSourceAsync source(true, basicDataTablePath, rowsBuilder(), holder);
    auto table = makeTable(&source);
    ASSERT_TRUE(loaded(source));
    EXPECT_EQ(table->model()->rowCount(), 20);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("C0"));
    EXPECT_EQ(table->pager()->totalLabel()->text(), QStringLiteral("共 223 条"));
    shoot(table.get(), QStringLiteral("table_data"));

    // Page size 50, then page 5.
    table->pager()->sizeBox()->setCurrentIndex(3);
    Q_EMIT table->pager()->sizeBox()->activated(3);
    ASSERT_TRUE(waitUntil([&] { return table->model()->realRows() == 50; }));
    table->paginator()->goToRow(200);
    ASSERT_TRUE(waitUntil([&] {
        return source.state() == BasicDataSourceAsync::LoadState::data && source.lastStart() == 200 &&
               table->model()->realRows() == 23;
    }));
    // The short last page is padded with blank rows to the page size.
    EXPECT_EQ(table->model()->rowCount(), 50);
    EXPECT_EQ(table->model()->index(30, 0).data().toString(), QString());
    EXPECT_EQ(table->pager()->currentPage(), 5);

    // A condition change goes back to page 1 with 50 rows per page.
    holder->add(std::make_shared<ValueSearchVo>("like#code#3", "编码", "C"));
    source.refreshDatasource();
    ASSERT_TRUE(waitUntil(
        [&] { return source.state() == BasicDataSourceAsync::LoadState::data && source.lastStart() == 0; }));
    EXPECT_EQ(table->rowsPerPage(), 50);
    const auto last = server.lastRequest(basicDataTablePath);
    EXPECT_FALSE(last->json().toObject().contains(u"begin"));
    EXPECT_EQ(last->json()[u"pageSize"].toNumber().toInt(), 50);
    EXPECT_EQ(table->pager()->currentPage(), 1);
}

TEST_F(BasicDataTableTest, LoadingErrorRetryEmptyAndNoRightViews) {
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    bool fail = true;
    auto holder = SearchDataHolder::create();
    BasicDataSourceAsync source(true, basicDataTablePath, rowsBuilder(), holder,
                                [gate, &fail](std::shared_ptr<SearchDataHolder>,
                                              CommonPage page) -> QCoro::Task<std::optional<CommonPage>> {
                                    co_await gate->future();
                                    if (fail)
                                        throw StateError(QStringLiteral("boom"));
                                    co_return page;  // no records
                                });
    auto table = makeTable(&source);
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_TRUE(table->loadingOverlay()->isVisible());
    EXPECT_FALSE(table->loadingBox()->isVisible());
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(table->loadingBox()->isVisible());
    shoot(table.get(), QStringLiteral("table_loading"));

    gate->finish();
    ASSERT_TRUE(loaded(source));
    EXPECT_TRUE(table->errorView()->isVisible());
    EXPECT_EQ(table->errorLabel()->text(), QStringLiteral("Oops! 数据加载失败，请稍后重试。"));
    shoot(table.get(), QStringLiteral("table_error"));

    fail = false;
    QTest::mouseClick(table->findChild<QPushButton*>(QStringLiteral("basicDataTableRetry")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return source.state() == BasicDataSourceAsync::LoadState::data; }));
    EXPECT_FALSE(table->errorView()->isVisible());
    EXPECT_TRUE(table->emptyView()->isVisible());
    auto* placeholder = table->emptyView()->findChild<NoDataPlaceHolder*>();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->message(), QStringLiteral("暂无数据 ～"));
    EXPECT_TRUE(table->pager()->pageItemTexts().isEmpty());
    shoot(table.get(), QStringLiteral("table_empty"));

    BasicDataSourceAsync denied(false, basicDataTablePath, rowsBuilder(), holder);
    auto noRight = makeTable(&denied, false, false);
    ASSERT_TRUE(loaded(denied));
    auto* noResource = noRight->emptyView()->findChild<NoDataPlaceHolder*>();
    ASSERT_TRUE(noResource);
    EXPECT_EQ(noResource->message(), QStringLiteral("无权限访问"));
    EXPECT_EQ(server.requestCount(basicDataTablePath), 0);
    shoot(noRight.get(), QStringLiteral("table_no_right"));
}

TEST_F(BasicDataTableTest, CompactTableHeightFollowsItsRows) {
    struct Case {
        qint64 total;
        int height;
    };
    for (const Case& c : {Case{3, 3 * 35 + 34 + 42}, Case{0, 35 + 34 + 42}}) {
        SCOPED_TRACE(c.total);
        routeList(basicDataTablePath, c.total);
        BasicDataSourceAsync source(true, basicDataTablePath, rowsBuilder(), SearchDataHolder::create());
        auto table = makeTable(&source, true);
        table->setRowsPerPage(10);
        ASSERT_TRUE(waitUntil([&] {
            return source.state() == BasicDataSourceAsync::LoadState::data && source.lastCount() == 10;
        }));
        EXPECT_EQ(table->height(), c.height);
        EXPECT_EQ(table->model()->rowCount(), c.total);  // no filler rows
        EXPECT_EQ(table->pager()->compactLabel()->text(), QStringLiteral("第 1 / 1 页"));
        if (c.total == 0) {
            EXPECT_EQ(
                table->emptyView()->findChild<QLabel*>(QStringLiteral("basicDataTableEmptyText"))->text(),
                QStringLiteral("该条件下暂无数据"));
        }
    }
    BasicDataSourceAsync failing(
        true, basicDataTablePath, rowsBuilder(), SearchDataHolder::create(),
        [](std::shared_ptr<SearchDataHolder>, CommonPage) -> QCoro::Task<std::optional<CommonPage>> {
            throw StateError(QStringLiteral("down"));
            co_return std::nullopt;
        });
    BasicDataTableConfig config;
    config.source = &failing;
    config.columns = {{QStringLiteral("编码"), 0, false, {}, {}}};
    config.compact = true;
    config.errorMessageOf = [](std::exception_ptr) -> std::optional<QString> { return std::nullopt; };
    BasicDataTable table(config, clock);
    ASSERT_TRUE(loaded(failing));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(table.height(), 180 + 42);
    EXPECT_EQ(table.errorLabel()->text(), QStringLiteral("Oops! 数据加载失败，请稍后重试。"));
}

TEST(ElPaginationTest, PageButtonsWithGaps) {
    struct Case {
        qint64 pages;
        qint64 current;
        QList<qint64> expected;
    };
    const std::vector<Case> cases{
        {12, 6, {1, 0, 4, 5, 6, 7, 8, 0, 12}},
        {12, 3, {1, 2, 3, 4, 5, 0, 12}},
        {12, 4, {1, 2, 3, 4, 5, 6, 0, 12}},
        {12, 10, {1, 0, 8, 9, 10, 11, 12}},
        {6, 1, {1, 2, 3, 0, 6}},
        {6, 4, {1, 2, 3, 4, 5, 6}},
        {3, 2, {1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(el_pagination::pages(c.pages, c.current), c.expected) << c.pages << "/" << c.current;
}

TEST(ElPaginationTest, BarStateMovesAndPageInput) {
    DataTablePaginator controller;
    QList<qint64> moves;
    QObject::connect(&controller, &DataTablePaginator::goToRowRequested, [&](qint64 r) {
        moves << r;
        controller.setState(controller.rowCount(), controller.rowsPerPage(), r);
    });
    controller.setState(45, 20, 40);
    ElPagination bar(&controller, false);
    EXPECT_EQ(bar.totalLabel()->text(), QStringLiteral("共 45 条"));
    EXPECT_EQ(bar.pageItemTexts(), (QStringList{"1", "2", "3"}));
    EXPECT_FALSE(bar.pageButtons()[2]->isEnabled());
    EXPECT_FALSE(bar.nextButton()->isEnabled());
    EXPECT_TRUE(bar.previousButton()->isEnabled());

    controller.setState(140, 20, 0);  // 7 pages
    bar.setPendingPageValue(99);
    bar.applyPendingPageValue();
    bar.setPendingPageValue(0);
    bar.applyPendingPageValue();
    bar.setPendingPageValue(1);
    bar.applyPendingPageValue();  // the current page: nothing
    EXPECT_EQ(moves, (QList<qint64>{120, 0}));
    bar.handlePageChange(500);  // past the end: the last page's first row
    EXPECT_EQ(moves.last(), 120);
    moves.clear();
    QList<qint64> sizes;
    QObject::connect(&controller, &DataTablePaginator::rowsPerPageRequested, [&](qint64 s) { sizes << s; });
    Q_EMIT bar.sizeBox()->activated(1);  // 20, the size in use
    EXPECT_TRUE(sizes.isEmpty());

    controller.setState(0, 20, 0);
    EXPECT_TRUE(bar.pageItemTexts().isEmpty());
    bar.handlePageChange(20);
    EXPECT_TRUE(moves.isEmpty());
    ElPagination compact(&controller, true);
    EXPECT_EQ(compact.compactLabel()->text(), QStringLiteral("第 1 / 1 页"));
    EXPECT_FALSE(compact.previousButton()->isEnabled());
    EXPECT_FALSE(compact.nextButton()->isEnabled());
}

TEST_F(BasicDataTableTest, AutoRowsFitsThePageSizeToTheTableHeightOnceResizingRests) {
    EXPECT_EQ(BasicDataTable::autoRowsFor(46 + 35 * 10 + 20, 46, 35), 10);
    EXPECT_EQ(BasicDataTable::autoRowsFor(30, 46, 35), 1);
    EXPECT_EQ(BasicDataTable::autoRowsFor(400, 46, 0), 1);

    routeList(basicDataTablePath, 223);
    BasicDataSourceAsync source(true, basicDataTablePath, rowsBuilder(), SearchDataHolder::create());
    BasicDataTableConfig config;
    config.source = &source;
    config.columns = {{QStringLiteral("编码"), 0, false, {}, {}}};
    config.dataRowHeight = 35;
    config.routeOption = QStringLiteral("Auto rows");
    BasicDataTable table(config, clock);
    table.resize(720, 520);
    table.show();
    ASSERT_TRUE(loaded(source));
    clock.advance(std::chrono::milliseconds(100));
    const auto fitted = [&] {
        return BasicDataTable::autoRowsFor(table.view()->height() - table.view()->frameWidth() * 2,
                                           table.view()->horizontalHeader()->height(), 35);
    };
    const qint64 tall = fitted();
    ASSERT_NE(tall, 20);
    EXPECT_EQ(table.rowsPerPage(), tall);
    ASSERT_TRUE(waitUntil([&] {
        return source.state() == BasicDataSourceAsync::LoadState::data && table.model()->realRows() == tall;
    }));
    EXPECT_EQ(server.lastRequest(basicDataTablePath)->json()[u"pageSize"].toNumber().toInt(), tall);

    // Several resize steps make one reload, after the last.
    const int before = server.requestCount(basicDataTablePath);
    table.resize(720, 400);
    processEventsFor(std::chrono::milliseconds(0));
    clock.advance(std::chrono::milliseconds(50));
    table.resize(720, 300);
    processEventsFor(std::chrono::milliseconds(0));
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(table.rowsPerPage(), fitted());
    EXPECT_LT(table.rowsPerPage(), tall);
    ASSERT_TRUE(waitUntil([&] { return table.model()->realRows() == table.rowsPerPage(); }));
    EXPECT_EQ(server.requestCount(basicDataTablePath), before + 1);

    // Without the option, and in compact mode, the page size stays.
    config.routeOption.clear();
    BasicDataSourceAsync plainSource(true, basicDataTablePath, rowsBuilder(), SearchDataHolder::create());
    config.source = &plainSource;
    BasicDataTable plain(config, clock);
    plain.resize(720, 700);
    plain.show();
    ASSERT_TRUE(loaded(plainSource));
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(plain.rowsPerPage(), 20);
}

TEST_F(BasicDataTableTest, PaintedCellsRunTheirLinksMenuPressAndTooltipsThroughTheView) {
    routeList(basicDataTablePath, 5);
    auto holder = SearchDataHolder::create();
    BasicDataSourceAsync source(true, basicDataTablePath, rowsBuilder(), holder);
    QStringList ran;
    const auto act = [&ran](const QString& what) {
        return [&ran, what]() -> QCoro::Task<> {
            ran << what;
            co_return;
        };
    };
    BasicDataTableConfig config;
    config.source = &source;
    DataColumn code{QStringLiteral("编码"), 0, false, {}, {}};
    code.cell = [&ran](const DataTableRow& row, int) {
        DataCell cell;
        DataCellRun name;
        name.text = row.cells[0];
        DataCellRun chip;
        chip.text = QStringLiteral("新");
        chip.background = QColor(0xE8, 0xF0, 0xFE);
        chip.toolTip = QStringLiteral("新建的记录");
        cell.lines = {{name, chip}, {DataCellRun{QStringLiteral("第二行"), QColor(0x96, 0x9C, 0xA6), {}, 12}}};
        const QString shown = row.cells[0];
        cell.onClick = [&ran, shown](QWidget*) { ran << QStringLiteral("按下:") + shown; };
        return cell;
    };
    code.cellToolTip = [](const DataTableRow& row) -> QString { return QStringLiteral("记录 ") + row.cells[0]; };
    code.cellHover = [](const DataTableRow&, QWidget* parent) -> QWidget* {
        auto* host = new QWidget(parent);
        host->setObjectName(QStringLiteral("richTipHost"));
        return host;
    };
    DataColumn actions{QStringLiteral("操作"), 260, false, {}, {}};
    actions.cell = [act](const DataTableRow& row, int) {
        const QString id = row.cells[0];
        DataCell cell;
        RowButtonItem view{QStringLiteral("查看"), {}, act(QStringLiteral("查看:") + id)};
        RowButtonItem edit{QStringLiteral("编辑"), {}, act(QStringLiteral("编辑:") + id)};
        RowButtonItem copy{QStringLiteral("复制"), {}, act(QStringLiteral("复制:") + id)};
        RowButtonItem remove{QStringLiteral("删除"), {}, act(QStringLiteral("删除:") + id), true};
        cell.actions = {view, remove, edit, copy};
        return cell;
    };
    config.columns = {code, actions};
    config.dataRowHeight = 48;
    BasicDataTable table(std::move(config), clock);
    table.resize(720, 420);
    table.show();
    ASSERT_TRUE(loaded(source));
    processEventsFor(std::chrono::milliseconds(20));
    shoot(&table, QStringLiteral("table_painted"));
    QWidget* viewport = table.view()->viewport();
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(table.view()->indexWidget(table.model()->index(r, c)), nullptr);

    // Links: the first two usable actions; the disabled one and the rest wait in "更多".
    const QRect viewLink = table.paintedActionRect(2, 1, QStringLiteral("查看"));
    ASSERT_FALSE(viewLink.isEmpty());
    EXPECT_TRUE(table.paintedActionRect(2, 1, QStringLiteral("删除")).isEmpty());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewLink.center());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, table.paintedActionRect(3, 1, QStringLiteral("编辑")).center());
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(ran, (QStringList{"查看:C2", "编辑:C3"}));

    // Between the links nothing runs; the menu holds the rest, the disabled entry greyed.
    const QRect more = table.paintedActionRect(0, 1, kDataCellMoreLabel);
    ASSERT_FALSE(more.isEmpty());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(more.right() + 20, more.center().y()));
    EXPECT_EQ(ran.size(), 2);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, more.center());
    auto* menuButton = qobject_cast<TableRowMoreButton*>(table.openedMoreButton());
    ASSERT_NE(menuButton, nullptr);
    ASSERT_TRUE(waitUntil([&] { return menuButton->menuOpen(); }));
    QStringList entries;
    for (QAction* action : menuButton->menu()->actions())
        entries << action->text() + (action->isEnabled() ? QString() : QStringLiteral("(禁用)"));
    EXPECT_EQ(entries, (QStringList{"删除(禁用)", "复制"}));
    menuButton->choose(1);
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran.last(), QStringLiteral("复制:C0"));

    // A press elsewhere in a cell runs the cell's own action.
    const QRect codeCell = table.view()->visualRect(table.model()->index(1, 0));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, codeCell.center() + QPoint(60, 0));
    EXPECT_EQ(ran.last(), QStringLiteral("按下:C1"));

    // Tooltips: a run's own, else the cell's.
    const DataCellGeometry g = dataCellGeometry(*table.paintedCell(1, 0), codeCell, table.view()->font(), false);
    ASSERT_EQ(g.runs.size(), 3);
    QHelpEvent onChip(QEvent::ToolTip, g.runs[1].rect.center(), viewport->mapToGlobal(g.runs[1].rect.center()));
    QApplication::sendEvent(viewport, &onChip);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("新建的记录"));
    QHelpEvent onCell(QEvent::ToolTip, g.runs[2].rect.center(), viewport->mapToGlobal(g.runs[2].rect.center()));
    QApplication::sendEvent(viewport, &onCell);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("记录 C1"));
    QToolTip::hideText();

    // Hovering lays one host over the cell for its rich tooltip; presses on it reach the cell.
    QMouseEvent move(QEvent::MouseMove, QPointF(codeCell.center()), QPointF(viewport->mapToGlobal(codeCell.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    ASSERT_NE(table.hoverHost(), nullptr);
    EXPECT_EQ(table.hoverHost()->geometry(), codeCell);
    EXPECT_EQ(viewport->findChildren<QWidget*>(QStringLiteral("richTipHost")).size(), 1);
    QTest::mouseClick(table.hoverHost(), Qt::LeftButton, {}, QPoint(80, 10));
    EXPECT_EQ(ran.last(), QStringLiteral("按下:C1"));
    EXPECT_EQ(ran.size(), 5);
    const QRect other = table.view()->visualRect(table.model()->index(3, 0));
    QMouseEvent moveOn(QEvent::MouseMove, QPointF(other.center()), QPointF(viewport->mapToGlobal(other.center())),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &moveOn);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewport->findChildren<QWidget*>(QStringLiteral("richTipHost")).size(), 1);
    EXPECT_EQ(table.hoverHost()->geometry(), other);
}
