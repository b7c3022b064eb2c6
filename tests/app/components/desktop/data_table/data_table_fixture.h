#pragma once

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "dao/app_dio.h"
#include "utils/json_writer.h"

#include "fake_mes_server.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <memory>

// A list endpoint over `total` records {"id": "r<i>", "code": "C<i>", "amount": i}, the app's
// client pointed at it, and pictures written to build/tests/data_table_gallery/.
class DataTableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AppDio::Config config = AppDio::defaultConfig();
        config.baseUrl = server.baseUrl();
        config.errorNotice = [this](const QString& text) { notices << text; };
        dio = std::make_unique<AppDio>(std::move(config));
        AppDio::setInstanceForTesting(dio.get());
        folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/data_table_gallery");
        QDir().mkpath(folder);
    }
    void TearDown() override {
        AppDio::setInstanceForTesting(nullptr);
        dio.reset();
        processEventsFor(std::chrono::milliseconds(20));
    }

    static JsonObject record(qint64 i) {
        return JsonObject{{QStringLiteral("id"), QStringLiteral("r%1").arg(i)},
                          {QStringLiteral("code"), QStringLiteral("C%1").arg(i)},
                          {QStringLiteral("amount"), i}};
    }
    static FakeReply pageReply(qint64 total, qint64 begin, qint64 size) {
        JsonArray rows;
        for (qint64 i = begin; i < std::min(total, begin + size); ++i)
            rows.append(JsonValue(record(i)));
        return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("dataList"), JsonValue(rows)},
                                                    {QStringLiteral("total"), total},
                                                    {QStringLiteral("pageSize"), size}}));
    }
    // Answers the list path from the request's "begin" and "pageSize".
    void routeList(const QString& path, qint64 total) {
        server.route(path, [total](const RecordedRequest& r) {
            const JsonValue body = r.json();
            return pageReply(total, body[u"begin"].isNumber() ? body[u"begin"].toNumber().toInt() : 0,
                             body[u"pageSize"].isNumber() ? body[u"pageSize"].toNumber().toInt() : 20);
        });
    }
    static DataRowsBuilder rowsBuilder() {
        return [](BasicDataSourceAsync&, const std::vector<JsonObject>& records) {
            QList<DataTableRow> rows;
            for (const JsonObject& r : records)
                rows.append(
                    DataTableRow{r, {r.value(u"code").toString(), r.value(u"amount").toNumber().text()}});
            return rows;
        };
    }
    void shoot(QWidget* widget, const QString& name) {
        processEventsFor(std::chrono::milliseconds(0));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        const QImage image = widget->grab().toImage();
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        EXPECT_FALSE(QImage(path).isNull());
    }

    FakeMesServer server;
    std::unique_ptr<AppDio> dio;
    QStringList notices;
    QString folder;
};
