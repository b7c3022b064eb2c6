#pragma once

// The machine status page as the root navigator's page, over the demo board, so that its
// dialogs really open; notices are collected.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>
#include <thread>
#include "app/components/common/machine_status/machine_board_fakes.h"
#include "app/model/machine_status/machine_status_dao_fixture.h"
#include "components/common/machine_status/machine_floor_plan_canvas.h"
#include "components/common/machine_status/machine_floor_plan_scene.h"
#include "components/common/machine_status/machine_status_controller.h"
#include "components/common/machine_status/shelf_tag_lot_card.h"
#include "components/desktop/common/adaptive_confirm_dialog.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/product/tag/desktop_change_shelf_dialog.h"
#include "components/desktop/product/tag/desktop_change_tag_quantity_dialog.h"
#include "demo_board_routes.h"
#include "pages/desktop/machine_status/machine_status_page.h"
#include "pages/desktop/machine_status/views/desktop_shelf_lot_dialogs.h"
#include "pages/desktop/machine_status/views/desktop_unassigned_shelf_tag_strip.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "utils/json_writer.h"

inline BizTagVo shelfLotsTag(const QString& id, const QString& shelfId = {}) {
    BizTagVo tag;
    tag.id = id;
    if (!shelfId.isEmpty())
        tag.shelfId = shelfId;
    tag.nodeId = u"T1xNd01"_qs;
    tag.batchId = u"T1xBt001"_qs;
    tag.belongItemId = u"T1xIt01"_qs;
    tag.number = Decimal::parse(u"5"_qs);
    tag.unitId = u"T1xUn01"_qs;
    tag.realAmount = Decimal::parse(u"5"_qs);
    return tag;
}

class MachineStatusPageFixture : public MachineStatusDaoFixture {
protected:
    void SetUp() override {
        MachineStatusDaoFixture::SetUp();
        installDemoBoardRoutes(
            server, QStringLiteral(TARNO_DEMO_STOCK_DATA),
            [](const QString&, const QString&, const JsonObject&) {}, &owner);
        server.route(u"biz/tag/w/reset.do"_qs, [fail = resetFails](const RecordedRequest&) {
            return *fail ? FakeReply::failure(u"标签已出库"_qs) : FakeReply::success({}, u"ok"_qs);
        });
        server.route(u"biz/tag/w/update_quantity.do"_qs,
                     [](const RecordedRequest&) { return FakeReply::success({}, u"标签数量已更新"_qs); });
        server.route(u"biz/machine-status/r/unassigned_shelf_tags.ajax"_qs, [](const RecordedRequest&) {
            JsonArray tags;
            for (const QString& id : {u"T1xTgU1"_qs, u"T1xTgU2"_qs})
                tags.append(JsonValue(shelfLotsTag(id).toJson()));
            return FakeReply::success(JsonValue(std::move(tags)));
        });
        server.route(u"biz/stock/r/load_stock_path.ajax"_qs, [release = pathRelease](const RecordedRequest&) {
            while (!*release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return FakeReply::failure(u"节点路径不可用"_qs);
        });
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            toasts.append(text);
            return true;
        });
        rights = {u"biz_machine_status_board_r"_qs, u"biz_machine_status_task_r"_qs};
        FactoryAreaVo large;
        large.id = u"T1xFa01"_qs;
        large.name = u"冲压区"_qs;
        large.orderby = 1;
        FactoryAreaVo other;
        other.id = u"T1xFa02"_qs;
        other.name = u"装配区"_qs;
        other.orderby = 2;
        areas = {large, other};
    }
    void TearDown() override {
        *pathRelease = true;
        window.reset();
        processEventsFor(std::chrono::milliseconds(50));
        InfoUtils::setNoticePresenter({});
        dio.reset();
        processEventsFor(std::chrono::milliseconds(20));
        MachineStatusDaoFixture::TearDown();
    }

    MachineStatusPageEnvironment environment() {
        MachineStatusPageEnvironment env;
        env.hasResource = [this](const QString& code) { return rights.contains(code); };
        env.factoryAreas = [this] { return areas; };
        env.machineTypes = [] { return std::vector<MachineTypeVo>{}; };
        env.dao = std::make_shared<const MachineStatusHttpDao>();
        env.events = events;
        env.clock = &clock;
        env.unitName = [](const QString&) { return u"件"_qs; };
        env.shelfOptions = [](const std::optional<QString>&) {
            return std::vector<std::pair<QString, QString>>{{u"T1xSh90"_qs, u"暂存1"_qs}};
        };
        env.isActiveRoot = [](const QWidget*) { return true; };
        if (adjust)
            adjust(env);
        return env;
    }
    // The page as the root navigator's page, so that its dialogs open over it.
    MachineStatusPage& open() {
        window = std::make_unique<QWidget>();
        window->resize(1600, 1000);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(window.get(), &navigatorKey);
        layout->addWidget(navigator);
        navigator->push(new PageRoute(u"/machine_status"_qs, [this](QWidget* parent) {
            page = new MachineStatusPage(environment(), parent);
            return page.data();
        }));
        window->show();
        waitUntil([&] {
            return page && page->controller()->state().currentFactoryArea() &&
                   !page->controller()->state().isLoading();
        });
        return *page;
    }
    template <class T>
    T* dialog(const QString& name) {
        QCoreApplication::processEvents();
        return window->findChild<T*>(name);
    }
    template <class T>
    T* waitForDialog(const QString& name) {
        T* found = nullptr;
        waitUntil([&] { return (found = dialog<T>(name)) != nullptr && isWidgetMounted(found); });
        return found;
    }
    void save(QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(widget.grab().save(folder + u'/' + name));
    }
    // Where the centre of a shelf lies on the canvas widget.
    QPoint shelfPoint(const QString& id) {
        for (const FloorPlanItem& item : page->canvas()->scene().items()) {
            if (item.id == id && (item.kind == FloorPlanItemKind::standaloneShelf ||
                                  item.kind == FloorPlanItemKind::groupCell)) {
                const QPointF origin = page->canvas()->toCanvas(QPointF(0, 0));
                return ((item.rect.center() - origin) * page->canvasScale()).toPoint();
            }
        }
        return {};
    }

    // Changes a test makes to the page's environment.
    std::function<void(MachineStatusPageEnvironment&)> adjust;
    QObject owner;
    QSet<QString> rights;
    std::vector<FactoryAreaVo> areas;
    QStringList toasts;
    std::shared_ptr<std::atomic<bool>> resetFails = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> pathRelease = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<FakeFactoryEventSource> events = std::make_shared<FakeFactoryEventSource>();
    NavigatorKey navigatorKey;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    QPointer<MachineStatusPage> page;
};
