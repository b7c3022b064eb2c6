#include "demo_tag_label_routes.h"

#include "fake_mes_server.h"
#include "utils/json_value.h"

#include <QHash>
#include <QString>
#include <memory>

namespace {

struct DemoTagLabelTemplates {
    qint64 nextId = 9001;
    QHash<qint64, QString> layouts;
};

}  // namespace

void installDemoTagLabelRoutes(FakeMesServer& server) {
    auto templates = std::make_shared<DemoTagLabelTemplates>();
    server.route(
        QStringLiteral("application/s/add_new_template.ajax"), [templates](const RecordedRequest& r) {
            const JsonValue body = r.json();
            const JsonObject* fields = body.asObject();
            const JsonValue* name = fields ? fields->find(u"name") : nullptr;
            const JsonValue* layout = fields ? fields->find(u"jsonTemplate") : nullptr;
            if (!name || !name->asString() || name->asString()->trimmed().isEmpty() || !layout ||
                !layout->asString())
                return FakeReply::failure(QStringLiteral("模板名称和内容不能为空"));
            const qint64 id = templates->nextId++;
            templates->layouts.insert(id, *layout->asString());
            return FakeReply::success(JsonValue(JsonNumber::fromInt(id)), QStringLiteral("模板已保存"));
        });
    server.route(QStringLiteral("application/s/update_template_json.ajax"),
                 [templates](const RecordedRequest& r) {
                     const JsonValue body = r.json();
                     const JsonObject* fields = body.asObject();
                     const JsonValue* id = fields ? fields->find(u"id") : nullptr;
                     const JsonValue* layout = fields ? fields->find(u"jsonTemplate") : nullptr;
                     const JsonNumber* number = id ? id->asNumber() : nullptr;
                     if (!number || !number->isInteger() || !layout || !layout->asString())
                         return FakeReply::failure(QStringLiteral("模板不存在"));
                     templates->layouts.insert(number->text().toLongLong(), *layout->asString());
                     return FakeReply::success({}, QStringLiteral("模板已更新"));
                 });
}
