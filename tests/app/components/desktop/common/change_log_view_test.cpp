#include "components/desktop/common/change_log_view.h"

#include "fake_clock.h"
#include "model/biz/stock_vo.h"
#include "state/dictionary_bloc.h"
#include "test_wait.h"
#include "utils/detached_task.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace {

ChangeLogValueLookups changeLogTestLookups() {
    ChangeLogValueLookups l;
    l.cycleDisplay = [](const QString& s) -> QString {
        return s == u"3600" ? QStringLiteral("1小时") : QStringLiteral("?");
    };
    l.dictionaryText = [](const QString& key, const QString& v) -> std::optional<QString> {
        if (key == u"biz_stock_type" && v == u"0")
            return QStringLiteral("普通库存");
        return std::nullopt;
    };
    l.isLocalNamespace = [](const QString& ns) { return ns == u"customer"; };
    l.localName = [](const QString&, const QString& id) -> std::optional<QString> {
        return id == u"C1" ? std::optional<QString>(QStringLiteral("华东客户")) : std::nullopt;
    };
    return l;
}

std::shared_ptr<ChangeLogVo> changeLogTestRow(const QString& id, const QString& field,
                                              std::optional<QString> oldVal, std::optional<QString> newVal) {
    auto row = std::make_shared<ChangeLogVo>();
    row->id = id;
    row->fieldName = field;
    row->oldVal = std::move(oldVal);
    row->newVal = std::move(newVal);
    row->userId = QStringLiteral("U1");
    row->changeTime = QStringLiteral("2026-12-01 08:30:00");
    return row;
}

}  // namespace

TEST(ChangeLogValueText, FirstRuleThatAppliesWins) {
    const ChangeLogValueLookups lookups = changeLogTestLookups();
    auto row = [](std::optional<bool> hidden, std::optional<QString> field, std::optional<QString> ns,
                  std::optional<QString> dict, std::optional<QString> id) {
        ChangeLogVo r;
        r.hidden = hidden;
        r.fieldName = field;
        r.namespace_ = ns;
        r.dictionaryKey = dict;
        r.id = id;
        return r;
    };
    struct Case {
        ChangeLogVo row;
        std::optional<QString> value;
        QString expected;
        bool asksServer;
    } cases[] = {
        {row(true, {}, {}, {}, {}), QStringLiteral("8848"), "无权限", false},
        {row(true, {}, QStringLiteral("stock"), {}, QStringLiteral("L1")), QStringLiteral("S1"), "无权限",
         false},
        {row({}, {}, {}, {}, {}), QString(), "（空）", false},
        {row({}, {}, QStringLiteral("stock"), {}, QStringLiteral("L1")), std::nullopt, "（空）", false},
        {row({}, QStringLiteral("预计周期（秒）"), {}, {}, {}), QStringLiteral("3600"), "1小时（3600 秒）",
         false},
        {row({}, {}, {}, QStringLiteral("biz_stock_type"), {}), QStringLiteral("0"), "普通库存", false},
        {row({}, {}, {}, QStringLiteral("biz_stock_type"), {}), QStringLiteral("9"), "字典项不可用", false},
        {row({}, {}, QStringLiteral("customer"), {}, {}), QStringLiteral("C1"), "华东客户", false},
        {row({}, {}, QStringLiteral("customer"), {}, {}), QStringLiteral("C2"), "对象不可用", false},
        {row({}, {}, QStringLiteral("stock"), {}, {}), QStringLiteral("S1"), "对象不可用", false},
        {row({}, {}, QStringLiteral("stock"), {}, QStringLiteral("L1")), QStringLiteral("S1"), "加载中…",
         true},
        {row({}, {}, QStringLiteral("process_feedback"), {}, QStringLiteral("L1")), QStringLiteral("P"),
         "加载中…", true},
        {row({}, {}, QStringLiteral("machine"), {}, QStringLiteral("L1")), QStringLiteral("M1"), "对象不可用",
         false},
        {row({}, QStringLiteral("备注"), {}, {}, {}), QStringLiteral("加急"), "加急", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(changeLogValueText(c.row, c.value, lookups), c.expected) << c.expected.toStdString();
        EXPECT_EQ(changeLogNeedsReference(c.row, c.value, lookups), c.asksServer) << c.expected.toStdString();
    }
}

TEST(ChangeLogTableLayoutTest, FixedFromNineHundredProportionalBelow) {
    const ChangeLogTableLayout wide = changeLogTableLayout(900);
    EXPECT_EQ(wide.inset, 10);
    EXPECT_EQ(wide.widths, (std::array<int, 5>{160, 115, 240, 192, 193}));
    const ChangeLogTableLayout narrow = changeLogTableLayout(899);
    EXPECT_EQ(narrow.inset, 4);
    EXPECT_EQ(narrow.widths[0], 167) << "1.4 of 7.5 parts of 899";
    EXPECT_EQ(narrow.widths[1], 119);
    EXPECT_EQ(narrow.widths[2], 203);
    EXPECT_EQ(narrow.widths[3], 203);
    int sum = 0;
    for (int w : narrow.widths)
        sum += w;
    EXPECT_EQ(sum, 899) << "the columns fill the width";
    const ChangeLogTableLayout dialog = changeLogTableLayout(1140);
    EXPECT_EQ(dialog.widths[3], 312);
    EXPECT_EQ(dialog.widths[4], 313);
}

TEST(ChangeLogControllerTest, LoadsOnceRetriesOnlyAfterFailureAndDropsLateReplies) {
    FakeClock clock;
    int calls = 0;
    bool fail = true;
    auto loader = [&]() -> QCoro::Task<ChangeLogController::Rows> {
        ++calls;
        co_await clock.sleep(std::chrono::milliseconds(50));
        if (fail)
            throw std::runtime_error("加载失败");
        co_return ChangeLogController::Rows{std::make_shared<ChangeLogVo>()};
    };
    ChangeLogController controller(loader);
    int notices = 0;
    QObject::connect(&controller, &ChangeLogController::changed, [&notices] { ++notices; });
    startDetached(controller.load());
    startDetached(controller.load());
    EXPECT_TRUE(controller.loading());
    clock.advance(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 1) << "a second load while one runs does nothing";
    EXPECT_TRUE(controller.failed());
    EXPECT_FALSE(controller.loading());
    EXPECT_EQ(notices, 2) << "told when loading starts and when it ends";
    fail = false;
    startDetached(controller.load());
    EXPECT_FALSE(controller.failed()) << "a new load clears the failure at once";
    clock.advance(std::chrono::milliseconds(50));
    EXPECT_TRUE(controller.loaded());
    EXPECT_EQ(controller.rows().size(), 1u);
    fail = true;
    startDetached(controller.load());
    EXPECT_EQ(calls, 2) << "a loaded controller does not load again";
    EXPECT_EQ(controller.rows().size(), 1u);

    auto late = std::make_unique<ChangeLogController>(loader);
    startDetached(late->load());
    late.reset();
    clock.advance(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 3) << "the reply after disposal is dropped without touching the controller";
}

class ChangeLogDialogTest : public ::testing::Test {
protected:
    ChangeLogServices services() {
        ChangeLogServices s;
        s.lookups = changeLogTestLookups();
        s.lookups.dictionaryText = [this](const QString& key, const QString& v) -> std::optional<QString> {
            const auto entries = dictionaries.map().constFind(key);
            const DictionaryVo* entry = entries != dictionaries.map().constEnd() ? entries->find(v) : nullptr;
            return entry && entry->text ? std::optional<QString>(*entry->text) : std::nullopt;
        };
        s.userName = [](const QString& id) { return id == u"U1" ? QStringLiteral("王工") : QString(); };
        s.reference = [this](const std::shared_ptr<ChangeLogVo>& row, bool oldValue) {
            references << (*row->id + (oldValue ? QStringLiteral(":old") : QStringLiteral(":new")));
            return referenceName.future();
        };
        s.dictionaries = &dictionaries;
        return s;
    }
    QStringList texts(ChangeLogTable* table, int row) {
        QStringList out;
        for (QWidget* cell : table->rowCells(row)) {
            QStringList parts;
            if (auto* label = qobject_cast<QLabel*>(cell))
                parts << label->text();
            for (QLabel* inner : cell->findChildren<QLabel*>())
                parts << inner->text();
            out << parts.join(QLatin1Char('|'));
        }
        return out;
    }

    FakeClock clock;
    DictionaryBLoC dictionaries;
    QStringList references;
    QPromise<std::optional<QString>> referenceName;
};

TEST_F(ChangeLogDialogTest, StatesFollowTheControllerAndRetryLoadsOnce) {
    int calls = 0;
    bool fail = true;
    auto loader = [&]() -> QCoro::Task<ChangeLogController::Rows> {
        ++calls;
        co_await clock.sleep(std::chrono::milliseconds(100));
        if (fail)
            throw std::runtime_error("变更记录加载失败");
        co_return ChangeLogController::Rows{};
    };
    ChangeLogDialog dialog(loader, services());
    EXPECT_EQ(dialog.shownState(), QStringLiteral("loading")) << "the load starts on open";
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(dialog.shownState(), QStringLiteral("failed"));
    fail = false;
    QTest::mouseClick(dialog.retryButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.retryButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.shownState(), QStringLiteral("loading"));
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 2) << "two presses while loading start one load";
    EXPECT_EQ(dialog.shownState(), QStringLiteral("empty"));
}

TEST_F(ChangeLogDialogTest, RowsShowNamesHiddenValuesAndServerReferencesAskedOnce) {
    auto plain =
        changeLogTestRow(QStringLiteral("L1"), QStringLiteral("备注"), QString(), QStringLiteral("加急"));
    plain->targetName = QStringLiteral("齿轮箱 / 精车");
    plain->createByAi = true;
    auto hidden = changeLogTestRow(QStringLiteral("L2"), QStringLiteral("单价"), QStringLiteral("12.5"),
                                   QStringLiteral("13"));
    hidden->hidden = true;
    hidden->userId = QStringLiteral("U9");
    hidden->changeTime.reset();
    auto stock = changeLogTestRow(QStringLiteral("L3"), QStringLiteral("库存"), QStringLiteral("S1"),
                                  QStringLiteral("S2"));
    stock->namespace_ = QStringLiteral("stock");
    auto dict = changeLogTestRow(QStringLiteral("L4"), QStringLiteral("库存类型"), QStringLiteral("0"),
                                 QStringLiteral("1"));
    dict->dictionaryKey = QStringLiteral("biz_stock_type");
    auto cycle = changeLogTestRow(QStringLiteral("L5"), QStringLiteral("预计周期（秒）"),
                                  QStringLiteral("3600"), QString());
    ChangeLogController::Rows rows{plain, hidden, stock, dict, cycle};
    auto loader = [rows]() -> QCoro::Task<ChangeLogController::Rows> {
        ChangeLogController::Rows copy = rows;
        co_return copy;
    };
    auto window = std::make_unique<QWidget>();
    window->resize(1200, 680);
    auto* dialog = new ChangeLogDialog(loader, services(), window.get());
    dialog->resize(dialog->sizeHint());
    window->show();
    ASSERT_TRUE(waitUntil([&] { return dialog->shownState() == u"rows"; }));
    ChangeLogTable* table = dialog->table();
    ASSERT_EQ(table->rowCount(), 6);
    EXPECT_EQ(texts(table, 0), (QStringList{"时间", "操作人", "字段 / 对象", "原值", "新值"}));
    EXPECT_EQ(texts(table, 1),
              (QStringList{"2026-12-01 08:30:00", "王工|AI", "备注\n齿轮箱 / 精车", "（空）", "加急"}));
    EXPECT_EQ(texts(table, 2), (QStringList{"未知时间", "未知账户", "单价", "无权限", "无权限"}));
    EXPECT_EQ(texts(table, 3).mid(3), (QStringList{"加载中…", "加载中…"}));
    EXPECT_EQ(texts(table, 4).mid(3), (QStringList{"字典项不可用", "字典项不可用"}));
    EXPECT_EQ(texts(table, 5).mid(3), (QStringList{"1小时（3600 秒）", "（空）"}));
    EXPECT_EQ(references, (QStringList{"L3:old", "L3:new"}))
        << "only the server namespace with a row id asks";

    // A dictionary that arrives later renames its values; the server names arrive.
    DictionaryEntries entries;
    DictionaryVo ordinary;
    ordinary.value = QStringLiteral("0");
    ordinary.text = QStringLiteral("普通库存");
    entries.insert(QStringLiteral("0"), ordinary);
    dictionaries.update(QStringLiteral("biz_stock_type"), entries);
    EXPECT_TRUE(waitUntil([&] {
        return texts(table, 4).mid(3) == QStringList{"普通库存", "字典项不可用"};
    })) << texts(table, 4).join(QLatin1Char(',')).toStdString();
    referenceName.start();
    referenceName.addResult(std::optional<QString>(QStringLiteral("成品库 A-01")));
    referenceName.finish();
    ASSERT_TRUE(waitUntil([&] { return texts(table, 3).at(3) == u"成品库 A-01"; }));
    EXPECT_EQ(table->layoutNow().inset, 10) << "the 1140 body uses the fixed columns";

    const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/controls_gallery");
    QDir().mkpath(folder);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(dialog->grab().save(folder + QStringLiteral("/change_log_dialog.png")));
}

TEST(ShowNodeHistory, AStockRowOrANodeWithoutIdOpensNothing) {
    auto stock = std::make_shared<StockVo>();
    stock->id = QStringLiteral("S1");
    auto unsaved = std::make_shared<NodeVo>();
    QWidget context;
    for (const std::shared_ptr<const NodeVo>& node :
         {std::shared_ptr<const NodeVo>(stock), std::shared_ptr<const NodeVo>(unsaved)}) {
        awaitTask(showNodeHistory(&context, QStringLiteral("I1"), node));
        EXPECT_TRUE(context.findChildren<ChangeLogDialog*>().isEmpty());
    }
}
