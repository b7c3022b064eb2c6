#pragma once

#include "dao/calendar/calendar_dao.h"
#include "pages/desktop/calendar/calendar_session.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/json_reader.h"

#include "core_state_fixture.h"
#include "app/dao/http_test_fixture.h"

#include <QHash>
#include <mutex>

// A signed-in user with the calendar rights in tenant 101, a session of the page and its
// data-access object, and a small calendar store behind the fixture server whose replies
// a test may replace per path (`override`).
class CalendarTest : public CoreStateTest {
protected:
    QStringList rights{QStringLiteral("basic_calendar_r"), QStringLiteral("basic_calendar_w"),
                       QStringLiteral("basic_calendar_note_r"), QStringLiteral("basic_calendar_note_w")};

    void SetUp() override {
        CoreStateTest::SetUp();
        routeUser(signedInUser(rights));
        start();
        provider->updateUserDetail(provider->userDetailBLoC().value(), 101);
        dio->setTenantHeader(101);
        session = std::make_unique<CalendarSession>(*provider, *dio);
        dao = std::make_shared<CalendarDao>(*dio, [this](const QString& m) { errors << m; });
        routeStore();
    }
    void TearDown() override {
        session.reset();
        processEventsFor(std::chrono::milliseconds(20));
        CoreStateTest::TearDown();
    }

    struct Store {
        std::mutex mutex;
        QHash<QString, JsonObject> templates;
        QHash<QString, JsonObject> exceptions;
        QHash<QString, JsonObject> bindings;
        QHash<QString, FakeHandler> overrides;
        int sequence = 0;
    };

    // Stores a write under the next revision and answers with the envelope.
    static FakeReply calendarTestStore(QHash<QString, JsonObject>& into, Store& store, JsonObject record,
                                       const QString& key = {}) {
        QString id = record.value(u"id").isString() ? record.value(u"id").toString() : QString();
        if (id.isEmpty())
            id = QStringLiteral("id-%1").arg(++store.sequence);
        const QString at = key.isEmpty() ? id : key;
        const qint64 revision = into.contains(at) ? into.value(at).value(u"revision").toNumber().toInt() : 0;
        record.remove(u"expectedRevision");
        record.insert(QStringLiteral("id"), id);
        record.insert(QStringLiteral("revision"), JsonValue(revision + 1));
        into.insert(at, record);
        return FakeReply::success(JsonValue(record));
    }

    void routeStore() {
        auto s = store;
        const auto route = [this, s](const QString& path, std::function<FakeReply(const RecordedRequest&)> h) {
            server.route(QStringLiteral("basic/calendar/") + path, [s, path, h](const RecordedRequest& r) {
                std::lock_guard lock(s->mutex);
                if (s->overrides.contains(path))
                    return s->overrides.value(path)(r);
                return h(r);
            });
        };
        const auto byKey = [s](const QHash<QString, JsonObject>& from, const QString& key) {
            for (const JsonObject& o : from) {
                if (o.value(u"requestKey") == JsonValue(key))
                    return FakeReply::json(JsonValue(JsonObject{{"status", "found"}, {"value", JsonValue(o)}}));
            }
            return FakeReply::json(JsonValue(JsonObject{{"status", "not_found"}}));
        };
        route("w/save.do", [s](const RecordedRequest& r) {
            JsonObject o = r.json().toObject();
            if (!o.contains(u"sts"))
                o.insert(QStringLiteral("sts"), QStringLiteral("Y"));
            o.insert(QStringLiteral("versionRevision"), JsonValue(s->sequence + 1));
            return calendarTestStore(s->templates, *s, o);
        });
        route("w/exception.do", [s](const RecordedRequest& r) {
            return calendarTestStore(s->exceptions, *s, r.json().toObject());
        });
        route("w/bind.do", [s](const RecordedRequest& r) {
            const JsonObject o = r.json().toObject();
            const QString target = o.value(u"targetId").isString() ? o.value(u"targetId").toString() : QString();
            return calendarTestStore(s->bindings, *s, o, o.value(u"scope").toString() + u':' + target);
        });
        route("w/set_enabled.do", [s](const RecordedRequest& r) {
            JsonObject o = s->templates.value(r.json()[u"id"].toString());
            o.insert(QStringLiteral("sts"), r.json()[u"enabled"].toBool() ? "Y" : "N");
            return calendarTestStore(s->templates, *s, o);
        });
        route("r/load.ajax", [s](const RecordedRequest& r) {
            const QString id = r.queryValue(QStringLiteral("id"));
            return s->templates.contains(id) ? FakeReply::json(JsonValue(s->templates.value(id)))
                                             : FakeReply::failure(QStringLiteral("日历不存在"));
        });
        route("r/load_by_request.ajax", [s, byKey](const RecordedRequest& r) {
            return byKey(s->templates, r.queryValue(QStringLiteral("requestKey")));
        });
        route("r/exception_by_request.ajax", [s, byKey](const RecordedRequest& r) {
            return byKey(s->exceptions, r.queryValue(QStringLiteral("requestKey")));
        });
        route("r/exceptions.ajax", [s](const RecordedRequest& r) {
            const QString id = r.json()[u"simple#id"].toString();
            JsonArray rows;
            for (const JsonObject& o : s->exceptions) {
                if (id.isEmpty() || o.value(u"id") == JsonValue(id))
                    rows.append(JsonValue(o));
            }
            return FakeReply::json(JsonValue(JsonObject{{"total", qint64(rows.size())}, {"dataList", JsonValue(rows)}}));
        });
        route("r/list.ajax", [s](const RecordedRequest&) {
            JsonArray rows;
            for (const JsonObject& o : s->templates)
                rows.append(JsonValue(o));
            return FakeReply::json(JsonValue(JsonObject{{"total", qint64(rows.size())}, {"dataList", JsonValue(rows)}}));
        });
        route("r/bindings.ajax", [s](const RecordedRequest& r) {
            const JsonValue body = r.json();
            const QString key = body[u"scope"].toString() + u':' +
                                (body[u"targetId"].isString() ? body[u"targetId"].toString() : QString());
            if (s->bindings.contains(key))
                return FakeReply::json(JsonValue(s->bindings.value(key)));
            return FakeReply::json(JsonValue(JsonObject{{"scope", r.json()[u"scope"]}, {"revision", 0}}));
        });
    }
    void override(const QString& path, FakeHandler handler) {
        std::lock_guard lock(store->mutex);
        store->overrides.insert(path, std::move(handler));
    }
    void putTemplate(const char* json) {
        const JsonObject o = JsonReader::parse(QString::fromUtf8(json)).toObject();
        std::lock_guard lock(store->mutex);
        store->templates.insert(o.value(u"id").toString(), o);
    }
    // Another user signs in: the session ends for good.
    void switchTenant(qint64 tenant) {
        provider->updateUserDetail(provider->userDetailBLoC().value(), tenant);
        dio->setTenantHeader(tenant);
    }

    std::shared_ptr<Store> store = std::make_shared<Store>();
    std::unique_ptr<CalendarSession> session;
    std::shared_ptr<CalendarDao> dao;
    QStringList errors;
};
