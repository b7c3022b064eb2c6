#include "demo_picker_routes.h"

#include "demo_data_path.h"
#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <memory>

namespace {

// Ids handed out and pictures stored; handlers run on the server's thread.
struct DemoPickerState {
    QMutex mutex;
    int nextId = 1;
    QHash<QString, QString> pictures;  // md5 -> stored id
};

JsonArray demoPickerBatches() {
    QFile file(demoDataPath(QStringLiteral(TARNO_DEMO_STOCK_DATA)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const JsonValue data = JsonReader::parse(file.readAll());
    return data[u"batches"].isArray() ? data[u"batches"].toArray() : JsonArray();
}

}  // namespace

void installDemoPickerRoutes(FakeMesServer& server) {
    auto state = std::make_shared<DemoPickerState>();

    // Quick add: the posted record comes back stored, with an id of its own.
    const QStringList insertPaths{
        QStringLiteral("basic/attribute/w/insert.do"),      QStringLiteral("basic/attriVal/w/insert.do"),
        QStringLiteral("basic/customer/w/insert.do"),       QStringLiteral("basic/employe_type/w/insert.do"),
        QStringLiteral("basic/factory_area/w/insert.do"),   QStringLiteral("basic/managed_area/w/insert.do"),
        QStringLiteral("basic/materialSeries/w/insert.do"), QStringLiteral("basic/materialType/w/insert.do"),
        QStringLiteral("basic/partner/w/insert.do"),        QStringLiteral("basic/series/w/insert.do"),
        QStringLiteral("basic/supplier/w/insert.do"),       QStringLiteral("basic/team/w/insert.do"),
    };
    for (const QString& path : insertPaths) {
        server.route(path, [state](const RecordedRequest& r) {
            JsonValue record = r.json();
            if (!record.isObject() || record[u"name"].toString().trimmed().isEmpty())
                return FakeReply::failure(QStringLiteral("名称不能为空"));
            int id = 0;
            {
                QMutexLocker lock(&state->mutex);
                id = state->nextId++;
            }
            record.mutableObject().insert(QStringLiteral("id"), QStringLiteral("demo-new-%1").arg(id));
            record.mutableObject().insert(QStringLiteral("sts"), QStringLiteral("Y"));
            return FakeReply::success(record);
        });
    }

    // The batches made at a node, as handed on to the next node.
    const JsonArray batches = demoPickerBatches();
    server.route(
        QStringLiteral("biz/batch/r/select_used_distributed_list.ajax"), [batches](const RecordedRequest& r) {
            const QString nodeId = r.queryValue(QStringLiteral("nodeId"));
            const QString nextNodeId = r.queryValue(QStringLiteral("nextNodeId"));
            JsonArray out;
            for (const JsonValue& batch : batches) {
                if (!batch[u"eventNodeId"].isString() || batch[u"eventNodeId"].toString() != nodeId)
                    continue;
                out.append(
                    JsonValue(JsonObject{{QStringLiteral("nodeId"), nodeId},
                                         {QStringLiteral("nextNodeId"), nextNodeId},
                                         {QStringLiteral("stockType"), 0},
                                         {QStringLiteral("batchId"), batch[u"id"]},
                                         {QStringLiteral("amount"), batch[u"originAmount"].isString()
                                                                        ? batch[u"originAmount"]
                                                                        : JsonValue(QStringLiteral("1"))}}));
            }
            return FakeReply::success(JsonValue(std::move(out)));
        });

    // Pictures: one stored name per content.
    server.route(QStringLiteral("core/config/upload/check_md5.do"), [state](const RecordedRequest& r) {
        QMutexLocker lock(&state->mutex);
        const QString id = state->pictures.value(r.queryValue(QStringLiteral("md5")));
        if (id.isEmpty())
            return FakeReply::success();
        return FakeReply::success(JsonValue(
            JsonObject{{QStringLiteral("id"), id}, {QStringLiteral("ext"), QStringLiteral(".png")}}));
    });
    server.route(QStringLiteral("core/config/upload/doUpload.do"), [state](const RecordedRequest& r) {
        for (const RecordedPart& part : r.parts) {
            if (part.name != u"file")
                continue;
            const QString md5 =
                QString::fromLatin1(QCryptographicHash::hash(part.content, QCryptographicHash::Md5).toHex());
            QMutexLocker lock(&state->mutex);
            const QString id = QStringLiteral("pic-%1").arg(state->nextId++);
            state->pictures.insert(md5, id);
            // The upload answers with the stored file itself, not an envelope.
            return FakeReply::json(JsonValue(
                JsonObject{{QStringLiteral("id"), id}, {QStringLiteral("ext"), QStringLiteral(".png")}}));
        }
        return FakeReply::failure(QStringLiteral("没有文件"));
    });
}
