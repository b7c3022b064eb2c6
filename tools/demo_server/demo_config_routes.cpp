#include "demo_config_routes.h"

#include "demo_session_routes.h"

#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <memory>
#include <mutex>

namespace {

struct DemoConfigState {
    std::mutex mutex;
    JsonArray members;
    JsonArray former;
    JsonArray roles;
    JsonArray resources;
    // Area rights by member id; absent: unrestricted.
    JsonObject areaRights;
};

FakeReply demoConfigSignedOut() {
    return FakeReply::failure(QStringLiteral("登录已失效，请重新登录"), 103);
}

QString demoConfigText(const JsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

// The request's "like#<field>#3" and "simple#<field>" conditions.
bool demoConfigMatches(const JsonObject& row, const JsonValue& body) {
    const JsonObject* conditions = body.asObject();
    if (!conditions)
        return true;
    for (const auto& [key, value] : *conditions) {
        const QStringList parts = key.split(u'#');
        if (parts.size() < 2 || !value.isString())
            continue;
        const QString field = demoConfigText(row.value(parts[1]));
        if (parts[0] == u"like" && !field.contains(value.toString()))
            return false;
        if (parts[0] == u"simple" && field != value.toString())
            return false;
    }
    return true;
}

FakeReply demoConfigPage(const JsonArray& rows, const RecordedRequest& request,
                         const std::function<bool(const JsonObject&)>& keep = {}) {
    JsonValue body;
    try {
        body = request.json();
    } catch (const std::exception&) {
    }
    JsonArray matched;
    for (const JsonValue& row : rows) {
        if (demoConfigMatches(row.toObject(), body) && (!keep || keep(row.toObject())))
            matched.append(row);
    }
    const qint64 begin = body[u"begin"].isNumber() ? body[u"begin"].toNumber().toInt() : 0;
    const qint64 size = body[u"pageSize"].isNumber() ? body[u"pageSize"].toNumber().toInt() : 20;
    JsonArray page;
    for (qint64 i = begin; i < std::min<qint64>(matched.size(), begin + size); ++i)
        page.append(matched[i]);
    return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("dataList"), JsonValue(page)},
                                                {QStringLiteral("total"), matched.size()},
                                                {QStringLiteral("pageSize"), size}}));
}

qsizetype demoConfigIndex(const JsonArray& rows, const QString& id) {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (demoConfigText(rows[i].toObject().value(u"id")) == id)
            return i;
    }
    return -1;
}

JsonValue demoConfigBody(const RecordedRequest& request) {
    try {
        return request.json();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

void installDemoConfigRoutes(FakeMesServer& server, const QString& dataFolder) {
    auto state = std::make_shared<DemoConfigState>();
    QFile file(QDir(dataFolder).filePath(QStringLiteral("config.json")));
    if (file.open(QIODevice::ReadOnly)) {
        const JsonValue data = JsonReader::parse(file.readAll());
        state->members = data[u"members"].isArray() ? data[u"members"].toArray() : JsonArray();
        state->former = data[u"former"].isArray() ? data[u"former"].toArray() : JsonArray();
        state->roles = data[u"roles"].isArray() ? data[u"roles"].toArray() : JsonArray();
        state->resources = data[u"resources"].isArray() ? data[u"resources"].toArray() : JsonArray();
    }
    auto guarded = [state](std::function<FakeReply(DemoConfigState&, const RecordedRequest&)> handler) {
        return [state, handler](const RecordedRequest& request) {
            if (!demoSessionActive(request))
                return demoConfigSignedOut();
            std::lock_guard lock(state->mutex);
            return handler(*state, request);
        };
    };

    // ---- members ----
    server.route(
        QStringLiteral("core/sys/user/r/list_with_roles.ajax"),
        guarded([](DemoConfigState& s, const RecordedRequest& r) { return demoConfigPage(s.members, r); }));
    server.route(
        QStringLiteral("core/sys/user/r/list_leave.ajax"),
        guarded([](DemoConfigState& s, const RecordedRequest& r) { return demoConfigPage(s.former, r); }));
    server.route(QStringLiteral("core/sys/user/r/load_auth.ajax"),
                 guarded([](DemoConfigState& s, const RecordedRequest& r) {
                     const qsizetype i = demoConfigIndex(s.members, r.queryValue(QStringLiteral("id")));
                     if (i < 0)
                         return FakeReply::text(404, "no such member");
                     const JsonObject member = s.members[i].toObject();
                     JsonObject join{{QStringLiteral("username"), member.value(u"username")},
                                     {QStringLiteral("viewname"), member.value(u"name")},
                                     {QStringLiteral("isAdd"), false},
                                     {QStringLiteral("isPartnerAccount"), false},
                                     {QStringLiteral("groupId"), member.value(u"groupId")},
                                     {QStringLiteral("roles"), member.value(u"roleIds")}};
                     if (const JsonValue* rights = s.areaRights.find(demoConfigText(member.value(u"id"))))
                         join.insert(QStringLiteral("authDomainList"), *rights);
                     return FakeReply::json(JsonValue(std::move(join)));
                 }));
    server.route(
        QStringLiteral("core/sys/user/w/join.do"), guarded([](DemoConfigState& s, const RecordedRequest& r) {
            const JsonValue body = demoConfigBody(r);
            const QString username = demoConfigText(body[u"username"]);
            if (username.isEmpty())
                return FakeReply::failure(QStringLiteral("手机号不能为空"));
            qsizetype index = -1;
            for (qsizetype i = 0; i < s.members.size(); ++i) {
                if (demoConfigText(s.members[i].toObject().value(u"username")) == username)
                    index = i;
            }
            JsonObject member;
            if (index >= 0) {
                member = s.members[index].toObject();
            } else {
                member.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::Id128).left(10));
                member.insert(QStringLiteral("username"), username);
                member.insert(QStringLiteral("name"),
                              body[u"viewname"].isString() ? body[u"viewname"] : JsonValue(username));
                member.insert(QStringLiteral("sts"), QStringLiteral("Y"));
                member.insert(QStringLiteral("lastJoinDate"), QStringLiteral("2026-12-17"));
            }
            member.insert(QStringLiteral("roleIds"), body[u"roles"]);
            const QString id = demoConfigText(member.value(u"id"));
            if (body[u"authDomainList"].isNull())
                s.areaRights.remove(id);
            else
                s.areaRights.insert(id, body[u"authDomainList"]);
            if (index >= 0)
                s.members[index] = JsonValue(std::move(member));
            else
                s.members.append(JsonValue(std::move(member)));
            return FakeReply::success({}, QStringLiteral("保存成功"));
        }));
    auto move = [](JsonArray& from, JsonArray& to, const QString& id, const QString& sts) {
        const qsizetype i = demoConfigIndex(from, id);
        if (i < 0)
            return FakeReply::failure(QStringLiteral("用户不存在"));
        JsonObject member = from[i].toObject();
        member.insert(QStringLiteral("sts"), sts);
        from.removeAt(i);
        to.append(JsonValue(std::move(member)));
        return FakeReply::success({}, QStringLiteral("操作成功"));
    };
    server.route(QStringLiteral("core/sys/user/w/quit.do"),
                 guarded([move](DemoConfigState& s, const RecordedRequest& r) {
                     return move(s.members, s.former, r.queryValue(QStringLiteral("listid")),
                                 QStringLiteral("N"));
                 }));
    server.route(QStringLiteral("core/sys/user/w/join_back.do"),
                 guarded([move](DemoConfigState& s, const RecordedRequest& r) {
                     return move(s.former, s.members, r.queryValue(QStringLiteral("listid")),
                                 QStringLiteral("Y"));
                 }));
    server.route(QStringLiteral("core/sys/user/r/responsibility.ajax"),
                 guarded([](DemoConfigState& s, const RecordedRequest& r) {
                     const qsizetype i = demoConfigIndex(s.members, r.queryValue(QStringLiteral("userId")));
                     if (i < 0)
                         return FakeReply::failure(QStringLiteral("用户不存在"));
                     const JsonObject member = s.members[i].toObject();
                     return FakeReply::json(JsonValue(JsonObject{
                         {QStringLiteral("success"), true},
                         {QStringLiteral("member"),
                          JsonValue(JsonObject{
                              {QStringLiteral("userId"), member.value(u"id")},
                              {QStringLiteral("name"), member.value(u"name")},
                              {QStringLiteral("responsibilityText"), member.value(u"responsibilityText")},
                              {QStringLiteral("internal"), true}})},
                         {QStringLiteral("counterparties"), JsonValue(JsonArray{})}}));
                 }));
    server.route(QStringLiteral("core/sys/user/w/responsibility.do"),
                 guarded([](DemoConfigState& s, const RecordedRequest& r) {
                     const JsonValue body = demoConfigBody(r);
                     const qsizetype i = demoConfigIndex(s.members, demoConfigText(body[u"userId"]));
                     if (i < 0)
                         return FakeReply::failure(QStringLiteral("用户不存在"));
                     JsonObject member = s.members[i].toObject();
                     member.insert(QStringLiteral("responsibilityText"), body[u"responsibilityText"]);
                     s.members[i] = JsonValue(std::move(member));
                     return FakeReply::success({}, QStringLiteral("保存成功"));
                 }));

    // ---- roles ----
    server.route(QStringLiteral("core/security/role/r/list.ajax"),
                 guarded([](DemoConfigState& s, const RecordedRequest& r) {
                     const QString resource = demoConfigText(demoConfigBody(r)[u"resourceId"]);
                     return demoConfigPage(s.roles, r, [resource](const JsonObject& role) {
                         if (resource.isEmpty())
                             return true;
                         const JsonValue ids = role.value(u"resourceIds");
                         if (!ids.isArray())
                             return false;
                         for (const JsonValue& id : ids.toArray()) {
                             if (demoConfigText(id) == resource)
                                 return true;
                         }
                         return false;
                     });
                 }));
    server.route(QStringLiteral("core/security/role/resource/r/list.ajax"),
                 guarded([](DemoConfigState& s, const RecordedRequest&) {
                     return FakeReply::json(JsonValue(s.resources));
                 }));
    server.route(QStringLiteral("core/security/role/r/load.ajax"),
                 guarded([](DemoConfigState& s, const RecordedRequest& r) {
                     const qsizetype i = demoConfigIndex(s.roles, r.queryValue(QStringLiteral("rid")));
                     if (i < 0)
                         return FakeReply::text(404, "no such role");
                     JsonObject role = s.roles[i].toObject();
                     JsonArray list;
                     const JsonValue ids = role.value(u"resourceIds");
                     for (const JsonValue& group : s.resources) {
                         for (const JsonValue& right : group.toArray()) {
                             for (const JsonValue& id : ids.isArray() ? ids.toArray() : JsonArray()) {
                                 if (id == right.toObject().value(u"id"))
                                     list.append(right);
                             }
                         }
                     }
                     role.insert(QStringLiteral("resourceList"), JsonValue(std::move(list)));
                     return FakeReply::json(JsonValue(std::move(role)));
                 }));
    auto saveRole = [](DemoConfigState& s, const RecordedRequest& r, bool insert) {
        JsonObject role = demoConfigBody(r).asObject() ? demoConfigBody(r).toObject() : JsonObject();
        if (demoConfigText(role.value(u"nameCn")).isEmpty())
            return FakeReply::failure(QStringLiteral("角色名不能为空"));
        // Locked rights ("name" "0") stay with the role whatever the client sends.
        JsonArray ids =
            role.value(u"resourceIds").isArray() ? role.value(u"resourceIds").toArray() : JsonArray();
        for (const JsonValue& group : s.resources) {
            for (const JsonValue& right : group.toArray()) {
                if (demoConfigText(right.toObject().value(u"name")) == u"0" && !insert)
                    ids.append(right.toObject().value(u"id"));
            }
        }
        role.insert(QStringLiteral("resourceIds"), JsonValue(std::move(ids)));
        role.remove(QStringLiteral("resourceList"));
        if (insert) {
            role.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::Id128).left(10));
            role.insert(QStringLiteral("type"), QStringLiteral("C"));
            role.insert(QStringLiteral("sts"), QStringLiteral("Y"));
            s.roles.append(JsonValue(std::move(role)));
        } else {
            const qsizetype i = demoConfigIndex(s.roles, demoConfigText(role.value(u"id")));
            if (i < 0)
                return FakeReply::failure(QStringLiteral("角色不存在"));
            s.roles[i] = JsonValue(std::move(role));
        }
        return FakeReply::success({}, QStringLiteral("保存成功"));
    };
    server.route(
        QStringLiteral("core/security/role/w/insert.do"),
        guarded([saveRole](DemoConfigState& s, const RecordedRequest& r) { return saveRole(s, r, true); }));
    server.route(
        QStringLiteral("core/security/role/w/update.do"),
        guarded([saveRole](DemoConfigState& s, const RecordedRequest& r) { return saveRole(s, r, false); }));
    server.route(QStringLiteral("core/security/role/w/disable_list.do"),
                 guarded([](DemoConfigState& s, const RecordedRequest& r) {
                     const qsizetype i = demoConfigIndex(s.roles, r.queryValue(QStringLiteral("listid")));
                     if (i < 0)
                         return FakeReply::failure(QStringLiteral("角色不存在"));
                     if (demoConfigText(s.roles[i].toObject().value(u"type")) == u"D")
                         return FakeReply::failure(QStringLiteral("内置角色不能删除"));
                     s.roles.removeAt(i);
                     return FakeReply::success({}, QStringLiteral("删除成功"));
                 }));

    // ---- enterprises ----
    server.route(QStringLiteral("application/g/insert.do"),
                 guarded([](DemoConfigState&, const RecordedRequest& r) {
                     const QString name = demoConfigText(demoConfigBody(r)[u"tenantVo"][u"name"]);
                     if (name.trimmed().isEmpty())
                         return FakeReply::failure(QStringLiteral("企业名称不能为空"));
                     return FakeReply::success({}, QStringLiteral("企业已创建，演示服务器不保存新企业"));
                 }));
}
