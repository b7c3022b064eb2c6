#pragma once

#include "dao/rebuild_http.h"
#include "services/tenant_test_data/rebuild_handler.h"
#include "services/tenant_test_data/rebuild_registry.h"
#include "utils/errors.h"
#include "utils/rebuild_template_reader.h"

#include <memory>

// A small data kind for the generator's tests: {"name", "refs"}. create writes
// "test/item/create.ajax" and takes the reply's "id"; verify reads "test/item/get.ajax"
// and compares the name. The name "bad-create" makes create fail with a format error after
// its write; "invalid" fails validation.
struct RebuildTestItem : RebuildData {
    QString name;
    QStringList refs;
    QSet<QString> references() const override { return QSet<QString>(refs.begin(), refs.end()); }
};

class RebuildTestItemExecutor : public RebuildExecutor {
public:
    explicit RebuildTestItemExecutor(QString kind = QStringLiteral("test-item-v1")) : _kind(std::move(kind)) {}
    QString kind() const override { return _kind; }
    QSet<QString> requiredResources() const override { return {QStringLiteral("test_item_w")}; }
    RebuildDataPtr decode(const JsonObject& data) const override {
        RebuildTemplateReader::fields(data, {QStringLiteral("name"), QStringLiteral("refs")});
        auto item = std::make_shared<RebuildTestItem>();
        item->name = RebuildTemplateReader::text(data, QStringLiteral("name"));
        if (data.contains(u"refs"))
            item->refs = RebuildTemplateReader::strings(data.value(u"refs"));
        return item;
    }
    void validate(const RebuildData& data, const RebuildEntries&) const override {
        if (static_cast<const RebuildTestItem&>(data).name == QLatin1String("invalid"))
            throw FormatException(QStringLiteral("invalid_item"));
    }
    QCoro::Task<RebuildReceipt> create(RebuildDataPtr data, const RebuildContext& context) const override {
        const auto& item = static_cast<const RebuildTestItem&>(*data);
        JsonObject body{{QStringLiteral("name"), item.name}};
        JsonArray refIds;
        for (const QString& ref : item.refs)
            refIds.append(context.id(ref));
        body.insert(QStringLiteral("refIds"), std::move(refIds));
        RebuildHttp::Options options;
        options.body = std::move(body);
        options.write = true;
        auto writing = context.http().request(QStringLiteral("test/item/create.ajax"), std::move(options));
        const JsonValue reply = co_await std::move(writing);
        if (item.name == QLatin1String("bad-create"))
            throw FormatException(QStringLiteral("bad_create_reply"));
        const JsonObject saved = RebuildTemplateReader::object(reply);
        co_return RebuildReceipt(RebuildTemplateReader::text(saved, QStringLiteral("id")),
                                 JsonObject{{QStringLiteral("name"), item.name}});
    }
    QCoro::Task<JsonObject> verify(RebuildDataPtr data, RebuildReceipt receipt,
                                   const RebuildContext& context) const override {
        const auto& item = static_cast<const RebuildTestItem&>(*data);
        RebuildHttp::Options options;
        options.query = JsonObject{{QStringLiteral("id"), receipt.id()}};
        auto reading = context.http().request(QStringLiteral("test/item/get.ajax"), std::move(options));
        const JsonObject saved = RebuildTemplateReader::object(co_await std::move(reading));
        if (saved.value(u"name") != JsonValue(item.name))
            throw FormatException(QStringLiteral("item_mismatch"));
        co_return JsonObject{{QStringLiteral("id"), receipt.id()}, {QStringLiteral("name"), item.name}};
    }

private:
    QString _kind;
};

// A check over data entries: {"keys": [...]}; verify reports how many it saw.
struct RebuildTestCheckData : RebuildData {
    QStringList keys;
    QSet<QString> references() const override { return QSet<QString>(keys.begin(), keys.end()); }
};

class RebuildTestCheck : public RebuildCheckExecutor {
public:
    QString kind() const override { return QStringLiteral("test-check-v1"); }
    QSet<QString> requiredResources() const override { return {QStringLiteral("test_item_r")}; }
    RebuildDataPtr decode(const JsonObject& data) const override {
        auto check = std::make_shared<RebuildTestCheckData>();
        check->keys = RebuildTemplateReader::strings(data.value(u"keys"));
        return check;
    }
    QCoro::Task<JsonObject> verify(RebuildDataPtr data, const RebuildContext& context) const override {
        const auto& check = static_cast<const RebuildTestCheckData&>(*data);
        JsonArray ids;
        for (const QString& key : check.keys)
            ids.append(context.id(key));
        co_return JsonObject{{QStringLiteral("ids"), std::move(ids)}};
    }
};

inline std::shared_ptr<RebuildRegistry> rebuildTestRegistry() {
    return std::make_shared<RebuildRegistry>(
        RebuildRegistry::Executors{std::make_shared<RebuildTestItemExecutor>(),
                                   std::make_shared<RebuildTestItemExecutor>(QStringLiteral("test-other-v1"))},
        RebuildRegistry::CheckExecutors{std::make_shared<RebuildTestCheck>()});
}

// A sound manifest for the test kinds.
inline JsonObject rebuildTestManifest(const QString& id = QStringLiteral("demo"),
                                      const QString& version = QStringLiteral("1")) {
    return JsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("version"), version},
        {QStringLiteral("formatVersion"), 1},
        {QStringLiteral("name"), QStringLiteral("演示车间")},
        {QStringLiteral("description"), QStringLiteral("测试模板")},
        {QStringLiteral("requiredResources"),
         JsonArray{QStringLiteral("test_item_w"), QStringLiteral("test_item_r"), QStringLiteral("test_item_w")}},
        {QStringLiteral("requiredCapabilities"),
         JsonArray{QStringLiteral("target-admission-v1"), QStringLiteral("scoped-clear-v1"),
                   QStringLiteral("local-cache-reset-v1"), QStringLiteral("template-resource-preflight-v1"),
                   QStringLiteral("template-runner-v1")}},
        {QStringLiteral("timezone"), QStringLiteral("Asia/Shanghai")},
    };
}

inline JsonObject rebuildTestEntry(const QString& key, const QString& name, const QStringList& dependsOn = {},
                                   const QStringList& refs = {}, const QString& kind = QStringLiteral("test-item-v1")) {
    JsonArray deps;
    for (const QString& dep : dependsOn)
        deps.append(dep);
    JsonObject data{{QStringLiteral("name"), name}};
    if (!refs.isEmpty()) {
        JsonArray list;
        for (const QString& ref : refs)
            list.append(ref);
        data.insert(QStringLiteral("refs"), std::move(list));
    }
    return JsonObject{{QStringLiteral("key"), key},
                      {QStringLiteral("kind"), kind},
                      {QStringLiteral("dependsOn"), std::move(deps)},
                      {QStringLiteral("data"), std::move(data)}};
}

// Three items (b refers to a), one check over all of them.
inline JsonObject rebuildTestDocument() {
    return JsonObject{
        {QStringLiteral("manifest"), rebuildTestManifest()},
        {QStringLiteral("data"),
         JsonArray{rebuildTestEntry(QStringLiteral("a"), QStringLiteral("甲")),
                   rebuildTestEntry(QStringLiteral("b"), QStringLiteral("乙"), {QStringLiteral("a")},
                                    {QStringLiteral("a")}),
                   rebuildTestEntry(QStringLiteral("c"), QStringLiteral("丙"))}},
        {QStringLiteral("expectations"), JsonObject{{QStringLiteral("test-item-v1"), 3}}},
        {QStringLiteral("checks"),
         JsonArray{JsonObject{{QStringLiteral("key"), QStringLiteral("all")},
                              {QStringLiteral("kind"), QStringLiteral("test-check-v1")},
                              {QStringLiteral("data"),
                               JsonObject{{QStringLiteral("keys"),
                                           JsonArray{QStringLiteral("a"), QStringLiteral("b"),
                                                     QStringLiteral("c")}}}}}}},
    };
}

inline QStringList rebuildTestLabels(int count, const QString& file = QStringLiteral("masters")) {
    QStringList labels;
    for (int i = 1; i <= count; ++i)
        labels.append(file + QStringLiteral(".json[") + QString::number(i) + QStringLiteral("]"));
    return labels;
}
