#pragma once

#include "components/common/workbenches/dispatch_warning_scope.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_vo.h"

#include "app/components/common/machine_status/machine_board_fakes.h"
#include "core_state_fixture.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QWidget>

// A picture of the widget for review, in the build folder's screenshots.
inline void saveWorkbenchScreenshot(QWidget* widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name));
}

// A saved task of a production node; `process` gives it one process.
inline TaskVo workbenchTask(const QString& id, const QString& stockType = QStringLiteral("Production"),
                            bool process = true) {
    TaskVo task;
    task.id = id;
    task.code = QStringLiteral("PG-") + id;
    task.nodeType = stockType;
    task.nodeId = QStringLiteral("n-") + id;
    task.stockNode = std::make_shared<StockVo>();
    task.stockNode->id = task.nodeId;
    task.stockNode->type = stockType;
    task.stockNode->name = QStringLiteral("粗车");
    task.sts = QStringLiteral("Y");
    if (process) {
        TaskProcessVo p;
        p.baseProcessId = QStringLiteral("bp-1");
        p.processName = QStringLiteral("粗车");
        p.groupNo = 1;
        task.processList = std::vector<TaskProcessVo>{p};
    }
    return task;
}

// The state holder and client of CoreStateTest behind a warning scope.
class WorkbenchScopeTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        routeUser(signedInUser({QStringLiteral("biz_task_r")}));
        start();
        events = std::make_shared<FakeFactoryEventSource>();
    }
    DispatchWarningScopePorts scopePorts() {
        DispatchWarningScopePorts ports;
        ports.provider = provider.get();
        ports.dio = dio.get();
        ports.events = events;
        ports.reportError = [this](const QString& text) { errors << text; };
        return ports;
    }
    // Sends a "snapshot.changed" of the factory machines to every live subscriber.
    void machineSnapshotChanged() {
        for (const auto& entry : events->entries) {
            if (!entry->cancelled && entry->topic == QStringLiteral("factory-machine"))
                entry->callback(SseTopicSignal::resync());
        }
    }

    std::shared_ptr<FakeFactoryEventSource> events;
    QStringList errors;
};
