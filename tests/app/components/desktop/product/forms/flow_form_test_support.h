#pragma once

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/common/decimal_box.h"
#include "model/biz/stock_vo.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <memory>

// The window, units, toasts, saves and screenshots the flow-form tests share. A save route
// installed with `routeSave` answers once `saveGate` is open.
class FlowFormTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        window->resize(1000, 900);
        addUnits();
        routeDictionary(QStringLiteral("biz_stock_type"), {{QStringLiteral("0"), QStringLiteral("合格"), QString()},
                                                           {QStringLiteral("1"), QStringLiteral("不良"), QString()}});
        server.route(QStringLiteral("biz/benches/r/node_tasks.ajax"),
                     [](const RecordedRequest&) { return FakeReply::json(JsonValue(JsonArray())); });
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            QMutexLocker lock(&toastMutex);
            toasts << text;
            return true;
        });
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/flow_forms");
        QDir().mkpath(folder);
    }
    void TearDown() override {
        saveGate->store(true);
        PickerWindowTest::TearDown();
        InfoUtils::setNoticePresenter({});
    }

    void routeSave(const QString& path, const QString& message, JsonValue result = {}) {
        const std::shared_ptr<std::atomic<bool>> release = saveGate;
        server.route(path, [release, message, result](const RecordedRequest&) {
            while (!release->load())
                QThread::msleep(5);
            return FakeReply::success(result, message);
        });
    }
    static std::shared_ptr<StockVo> stock(const char* json) {
        return std::make_shared<StockVo>(StockVo::fromJson(JsonReader::parse(QString::fromUtf8(json))));
    }
    QList<RecordedRequest> requestsTo(const QString& path) const {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests()) {
            if (r.path == path)
                out << r;
        }
        return out;
    }
    QStringList shownToasts() {
        QMutexLocker lock(&toastMutex);
        return toasts;
    }
    static void type(DecimalBox* box, const QString& text) {
        ASSERT_TRUE(box);
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        box->lineEdit()->insert(text);
        processEventsFor(std::chrono::milliseconds(0));
    }
    void shoot(QWidget* widget, const QString& name) {
        processEventsFor(std::chrono::milliseconds(300));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        ASSERT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
    static QString text(const JsonObject& body, QStringView key) {
        const JsonValue* v = body.find(key);
        if (!v || v->isNull())
            return QStringLiteral("null");
        if (v->isString())
            return v->toString();
        if (v->isBool())
            return v->toBool() ? QStringLiteral("true") : QStringLiteral("false");
        if (v->isNumber())
            return v->toNumber().text();
        return QStringLiteral("?");
    }

    std::shared_ptr<std::atomic<bool>> saveGate = std::make_shared<std::atomic<bool>>(true);
    QMutex toastMutex;
    QStringList toasts;
    QString folder;
};
