#pragma once

#include "app/components/desktop/product/forms/flow_form_test_support.h"
#include "components/desktop/basic/input_unit_number.h"
#include "model/basic/local/employe_vo.h"
#include "state/local_bloc.h"
#include "utils/json_writer.h"

#include <QLineEdit>
#include <memory>

// 成品 counted in 个: batches B1 (stock type 0, 8 个) and B2 (stock type 1, 3 个); 3 个 of B2
// under repair; one process with repair and unaccepted wages.
inline const char* kStockCorrectionNodeJson = R"({"id":"N-FG","name":"成品","unitId":"ge","managedAreaId":"A1",
  "stockAmount":"100","badAmount":"20","type":"Production","sourceNodeId":"SRC","teamId":"TEAM","employeTypeId":"ET",
  "allStockBatchList":[
    {"nodeId":"N-FG","batchId":"B1","batchCode":"L-1","stockType":0,"amount":"8"},
    {"nodeId":"N-FG","batchId":"B2","batchCode":"L-2","stockType":1,"amount":"3"}],
  "distributedList":[{"batchId":"B2","stockType":1,"nextNodeId":"N-FG","amount":"3"}],
  "nodeProcessList":[{"id":"P1","name":"修整","templateId":"TPL","teamId":"T-P","employeTypeId":"ET-P",
                      "repairUnitPrice":"2.5","unacceptedUnitPrice":"0.8"}]})";

// The flow-form fixture with what the stock correction dialogs and their mobile pages share:
// the employee 李四, three stock types, saves answering "保存成功" and a task's first schedule
// on process P1.
class StockCorrectionFormTest : public FlowFormTest {
protected:
    // Set `rights` first; screenshots go to "screenshots/" + `shots`.
    void setUpCorrection(int width, int height, const QStringList& savePaths, const QString& shots) {
        FlowFormTest::SetUp();
        window->resize(width, height);
        auto employe = std::make_shared<EmployeVo>();
        employe->id = QStringLiteral("E1");
        employe->name = QStringLiteral("李四");
        employe->sts = QStringLiteral("Y");
        provider->local(QStringLiteral("employe"))->add(employe);
        routeDictionary(QStringLiteral("biz_stock_type"), {{QStringLiteral("0"), QStringLiteral("合格"), QString()},
                                                           {QStringLiteral("1"), QStringLiteral("不良"), QString()},
                                                           {QStringLiteral("2"), QStringLiteral("报废"), QString()}});
        for (const QString& path : savePaths)
            server.route(path, [](const RecordedRequest&) { return FakeReply::success({}, QStringLiteral("保存成功")); });
        server.route(QStringLiteral("biz/benches/r/load_schedules.ajax"), [](const RecordedRequest&) {
            return FakeReply::success(JsonReader::parse(QStringLiteral(R"([{"baseProcessId":"P1"}])")));
        });
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/") + shots;
        QDir().mkpath(folder);
    }

    static std::shared_ptr<StockVo> node() {
        return std::make_shared<StockVo>(
            StockVo::fromJson(JsonReader::parse(QString::fromUtf8(kStockCorrectionNodeJson))));
    }
    using FlowFormTest::type;
    static void type(InputUnitNumber2* input, const QString& text) {
        ASSERT_TRUE(input);
        QLineEdit* edit = input->numberBox()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
        processEventsFor(std::chrono::milliseconds(0));
    }
    static QString write(const JsonValue& value) { return JsonWriter::write(value); }
};
