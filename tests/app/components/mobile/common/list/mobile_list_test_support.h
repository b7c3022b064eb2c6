#pragma once

#include "components/common/search_data/search_data_holder.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "model/sys/dictionary_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"

#include "app/dao/http_test_fixture.h"
#include "core_state_fixture.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// One page of a list reply: rows named by `names`, with the paging numbers given.
inline JsonValue mobileListPage(const QStringList& names, qint64 total = -1, qint64 currentPage = 1,
                                qint64 pageSize = 20) {
    JsonArray rows;
    for (const QString& name : names)
        rows.append(JsonValue(JsonObject{{QStringLiteral("name"), name}}));
    JsonObject page;
    page.insert(QStringLiteral("dataList"), JsonValue(std::move(rows)));
    page.insert(QStringLiteral("currentPage"), currentPage);
    page.insert(QStringLiteral("pageSize"), pageSize);
    page.insert(QStringLiteral("total"), total < 0 ? qint64(names.size()) : total);
    return JsonValue(std::move(page));
}

inline BasicLocalVoPtr mobileListRecord(const QString& id, const QString& name) {
    return CoreStateTestRecord::make(id, name);
}

// A phone-sized window over the app's state holder, signed in against the fixture server.
class MobileListTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        routeUser(signedInUser());
        start();
        window = std::make_unique<QWidget>();
        window->resize(390, 760);
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/mobile_list");
        QDir().mkpath(folder);
    }
    void TearDown() override {
        window.reset();
        processEventsFor(std::chrono::milliseconds(50));
        CoreStateTest::TearDown();
    }

    // A scaffold over "biz/test/list.ajax" whose rows are labels of the records' names.
    AppListScaffold* scaffold(AppListScaffoldConfig config = {}) {
        if (config.listKey.isEmpty())
            config.listKey = QStringLiteral("testList");
        if (config.url.isEmpty())
            config.url = listPath;
        if (!config.itemBuilder)
            config.itemBuilder = [](AppListScaffold&, const JsonObject& row) {
                auto* label = new QLabel(row.value(u"name").toString());
                label->setObjectName(QStringLiteral("row"));
                label->setMinimumHeight(48);
                return label;
            };
        auto* s = new AppListScaffold(std::move(config), window.get());
        layout->addWidget(s);
        window->show();
        return s;
    }
    // The names of the rows built, in order.
    static QStringList rowNames(const AppListScaffold* s) {
        QStringList names;
        for (const QLabel* label : s->rowsArea()->findChildren<QLabel*>(QStringLiteral("row")))
            names << label->text();
        return names;
    }
    static QString emptyText(const AppListScaffold* s) {
        for (const QLabel* label : s->rowsArea()->findChildren<QLabel*>(QStringLiteral("listEmptyText")))
            return label->text();
        return {};
    }
    // Serves a dictionary of (value, text) pairs, in that order.
    void routeDictionary(const QString& type, const QList<std::pair<QString, QString>>& entries) {
        JsonObject data;
        for (const auto& [value, text] : entries)
            data.insert(value, JsonValue(JsonObject{{QStringLiteral("value"), value},
                                                    {QStringLiteral("text"), text}}));
        server.route(QStringLiteral("application/g/load_dictionary.ajax"),
                     [type, data](const RecordedRequest& r) {
                         if (r.queryValue(QStringLiteral("dickey")) != type)
                             return FakeReply::json(JsonValue(JsonObject{}), 500);
                         return FakeReply::json(JsonValue(data));
                     });
    }
    void holdDictionary(const QString& type, const QList<std::pair<QString, QString>>& entries) {
        DictionaryEntries map;
        for (const auto& [value, text] : entries) {
            DictionaryVo entry;
            entry.value = value;
            entry.text = text;
            map.insert(value, entry);
        }
        provider->dictionaryBLoC().update(type, map);
    }
    // The bodies posted to the list, oldest first.
    QList<JsonObject> listBodies() const {
        QList<JsonObject> bodies;
        for (const RecordedRequest& r : server.requests(listPath))
            bodies << r.json().toObject();
        return bodies;
    }
    void shoot(QWidget* widget, const QString& name) {
        processEventsFor(std::chrono::milliseconds(30));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        ASSERT_TRUE(widget->grab().save(path)) << path.toStdString();
    }

    const QString listPath = QStringLiteral("biz/test/list.ajax");
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    QString folder;
};
