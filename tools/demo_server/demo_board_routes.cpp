#include "demo_board_routes.h"

#include "demo_data_path.h"
#include "demo_reconciliation_routes.h"
#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <map>
#include <vector>

namespace {

const QString demoBoardLargeAreaId = QStringLiteral("T1xFa01");

QString demoBoardText(const JsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.toNumber().text();
    return {};
}

JsonValue demoBoardBody(const RecordedRequest& request) {
    if (request.body.isEmpty())
        return {};
    try {
        return request.json();
    } catch (const std::exception&) {
        return {};
    }
}

QStringList demoBoardIds(const JsonValue& body, QStringView key) {
    QStringList ids;
    if (const JsonArray* values = body[key].asArray()) {
        for (const JsonValue& value : *values)
            ids.append(demoBoardText(value));
    }
    return ids;
}

JsonArray demoBoardArray(const QStringList& ids) {
    JsonArray array;
    for (const QString& id : ids)
        array.append(JsonValue(id));
    return array;
}

QString demoBoardDate(int daysFromToday, int hour) {
    return QDate::currentDate().addDays(daysFromToday).toString(Qt::ISODate) +
           QStringLiteral(" %1:00:00").arg(hour, 2, 10, QLatin1Char('0'));
}

// A task of the large area in one of four risks: overdue, due within 72 h, later, finished.
JsonObject demoBoardTask(int machine, int n) {
    const int risk = (machine + n) % 4;
    JsonObject task;
    task.insert(QStringLiteral("id"), JsonValue(QStringLiteral("T1xTk%1-%2").arg(machine).arg(n)));
    task.insert(QStringLiteral("code"),
                JsonValue(QStringLiteral("PG%1%2").arg(machine, 3, 10, QLatin1Char('0')).arg(n)));
    task.insert(QStringLiteral("belongItemId"),
                JsonValue(QStringLiteral("T1xIt0%1").arg(1 + (machine + n) % 3)));
    task.insert(QStringLiteral("assignedMachineId"),
                JsonValue(QStringLiteral("T1xMa%1").arg(machine, 2, 10, QLatin1Char('0'))));
    task.insert(QStringLiteral("plannedStartTime"), JsonValue(demoBoardDate(-2 - n, 8)));
    const int dueDays = risk == 0 ? -1 : risk == 1 ? 2 : 6 + n;
    task.insert(QStringLiteral("planTime"), JsonValue(demoBoardDate(dueDays, 18)));
    const int amount = 40 + 10 * ((machine * 7 + n) % 9);
    task.insert(QStringLiteral("realAmount"), JsonValue(QString::number(amount)));
    task.insert(QStringLiteral("finishAmount"),
                JsonValue(QString::number(risk == 3 ? amount : amount * n / 5)));
    task.insert(QStringLiteral("sts"), JsonValue(risk == 3 ? QStringLiteral("F") : QStringLiteral("W")));
    JsonObject process;
    process.insert(QStringLiteral("taskId"), task.value(u"id"));
    process.insert(QStringLiteral("processName"),
                   JsonValue(QStringList{QStringLiteral("冲压"), QStringLiteral("装配"),
                                         QStringLiteral("检验")}[n % 3]));
    task.insert(QStringLiteral("processList"), JsonValue(JsonArray{JsonValue(std::move(process))}));
    return task;
}

JsonObject demoBoardRect(JsonObject object, double x, double y, double w, double h) {
    object.insert(QStringLiteral("layoutX"), JsonValue(x));
    object.insert(QStringLiteral("layoutY"), JsonValue(y));
    object.insert(QStringLiteral("layoutWidth"), JsonValue(w));
    object.insert(QStringLiteral("layoutHeight"), JsonValue(h));
    return object;
}

JsonObject demoBoardTag(int no, const QString& shelfId, int lot) {
    JsonObject tag;
    tag.insert(QStringLiteral("id"), JsonValue(QStringLiteral("T1xTg%1").arg(no, 4, 10, QLatin1Char('0'))));
    tag.insert(QStringLiteral("shelfId"), JsonValue(shelfId));
    tag.insert(QStringLiteral("belongItemId"), JsonValue(QStringLiteral("T1xIt0%1").arg(1 + lot % 3)));
    tag.insert(QStringLiteral("nodeId"), JsonValue(QStringLiteral("T1xNd0%1").arg(1 + lot % 4)));
    tag.insert(QStringLiteral("nodeName"),
               JsonValue(QStringList{QStringLiteral("下料"), QStringLiteral("冲压"), QStringLiteral("焊接"),
                                     QStringLiteral("装配")}[lot % 4]));
    tag.insert(QStringLiteral("batchId"),
               JsonValue(QStringLiteral("T1xBt%1").arg(lot, 3, 10, QLatin1Char('0'))));
    tag.insert(QStringLiteral("batchCode"), JsonValue(QStringLiteral("B%1").arg(2500 + lot)));
    tag.insert(QStringLiteral("number"), JsonValue(QString::number(5 + (no * 3) % 17)));
    return tag;
}

}  // namespace

JsonObject demoBoardLargeArea() {
    JsonObject area;
    area.insert(QStringLiteral("factoryAreaId"), JsonValue(demoBoardLargeAreaId));
    JsonObject layout;
    layout.insert(QStringLiteral("factoryAreaId"), JsonValue(demoBoardLargeAreaId));
    layout.insert(QStringLiteral("canvasWidth"), JsonValue(2400.0));
    layout.insert(QStringLiteral("canvasHeight"), JsonValue(1500.0));
    layout.insert(QStringLiteral("gateDirection"), JsonValue(QStringLiteral("south")));
    area.insert(QStringLiteral("areaLayout"), JsonValue(std::move(layout)));

    JsonArray regions;
    const QStringList names{QStringLiteral("冲压线"), QStringLiteral("装配线"), QStringLiteral("库存区")};
    const QStringList colors{QStringLiteral("#347DE4"), QStringLiteral("#16A34A"), QStringLiteral("#D97706")};
    const QList<QRectF> rects{{40, 40, 1360, 700}, {40, 780, 1360, 660}, {1440, 40, 920, 1400}};
    for (int i = 0; i < 3; ++i) {
        JsonObject region;
        region.insert(QStringLiteral("id"), JsonValue(QStringLiteral("T1xRg0%1").arg(i + 1)));
        region.insert(QStringLiteral("name"), JsonValue(names[i]));
        region.insert(QStringLiteral("colorHex"), JsonValue(colors[i]));
        region.insert(QStringLiteral("orderby"), JsonValue(double(i + 1)));
        regions.append(JsonValue(
            demoBoardRect(region, rects[i].x(), rects[i].y(), rects[i].width(), rects[i].height())));
    }
    area.insert(QStringLiteral("areaRegions"), JsonValue(std::move(regions)));

    JsonArray machines;
    const QStringList health{QStringLiteral("normal"), QStringLiteral("warning"), QStringLiteral("fault"),
                             QStringLiteral("maintenance")};
    for (int i = 0; i < 40; ++i) {
        JsonObject m;
        m.insert(QStringLiteral("id"), JsonValue(QStringLiteral("T1xMa%1").arg(i, 2, 10, QLatin1Char('0'))));
        m.insert(QStringLiteral("factoryAreaId"), JsonValue(demoBoardLargeAreaId));
        m.insert(QStringLiteral("machineTypeId"),
                 JsonValue(i < 24 ? QStringLiteral("T1xMc01") : QStringLiteral("T1xMc02")));
        m.insert(QStringLiteral("name"),
                 JsonValue((i < 24 ? QStringLiteral("冲床") : QStringLiteral("装配台")) +
                           QString::number(i < 24 ? i + 1 : i - 23)));
        m.insert(QStringLiteral("layoutX"), JsonValue(80.0 + (i % 6) * 215));
        m.insert(QStringLiteral("layoutY"),
                 JsonValue(i < 24 ? 80.0 + (i / 6) * 160 : 820.0 + ((i - 24) / 6) * 150));
        m.insert(QStringLiteral("healthStatus"), JsonValue(health[i % 11 == 3   ? 2
                                                                  : i % 13 == 5 ? 1
                                                                  : i % 17 == 8 ? 3
                                                                                : 0]));
        m.insert(QStringLiteral("productionStatus"),
                 JsonValue(i % 5 == 4 ? QStringLiteral("idle") : QStringLiteral("running")));
        m.insert(QStringLiteral("sts"), JsonValue(QStringLiteral("Y")));
        JsonArray tasks;
        for (int n = 0; n < 1 + i % 4; ++n)
            tasks.append(JsonValue(demoBoardTask(i, n)));
        m.insert(QStringLiteral("taskList"), JsonValue(std::move(tasks)));
        machines.append(JsonValue(std::move(m)));
    }
    area.insert(QStringLiteral("machines"), JsonValue(std::move(machines)));

    JsonArray groups;
    JsonArray shelves;
    int tagNo = 0;
    int lot = 0;
    for (int g = 0; g < 2; ++g) {
        JsonObject group;
        group.insert(QStringLiteral("id"), JsonValue(QStringLiteral("T1xSg0%1").arg(g + 1)));
        group.insert(QStringLiteral("name"), JsonValue(g == 0 ? QStringLiteral("A") : QStringLiteral("B")));
        group.insert(QStringLiteral("prefix"), group.value(u"name"));
        group.insert(QStringLiteral("columnCount"), JsonValue(3.0));
        group.insert(QStringLiteral("rowCount"), JsonValue(2.0));
        groups.append(JsonValue(demoBoardRect(group, 1480, 80 + g * 420, 840, 380)));
        for (int c = 1; c <= 3; ++c) {
            for (int r = 1; r <= 2; ++r) {
                JsonObject shelf;
                const QString id = QStringLiteral("T1xSh%1%2%3").arg(g + 1).arg(c).arg(r);
                shelf.insert(QStringLiteral("id"), JsonValue(id));
                shelf.insert(QStringLiteral("name"),
                             JsonValue(QStringLiteral("%1%2-%3")
                                           .arg(g == 0 ? QStringLiteral("A") : QStringLiteral("B"))
                                           .arg(c)
                                           .arg(r)));
                shelf.insert(QStringLiteral("factoryAreaId"), JsonValue(demoBoardLargeAreaId));
                shelf.insert(QStringLiteral("layoutGroupId"), group.value(u"id"));
                shelf.insert(QStringLiteral("layoutColumn"), JsonValue(double(c)));
                shelf.insert(QStringLiteral("layoutRow"), JsonValue(double(r)));
                JsonArray tags;
                const int lots = (c + r + g) % 4 == 0 ? 12 : (c + r) % 3 + 1;  // some over-full
                for (int l = 0; l < lots; ++l, ++lot) {
                    for (int t = 0; t < 1 + l % 3; ++t)
                        tags.append(JsonValue(demoBoardTag(tagNo++, id, lot)));
                }
                shelf.insert(QStringLiteral("tagList"), JsonValue(std::move(tags)));
                shelves.append(JsonValue(std::move(shelf)));
            }
        }
    }
    for (int s = 0; s < 4; ++s) {
        JsonObject shelf;
        const QString id = QStringLiteral("T1xSh9%1").arg(s);
        shelf.insert(QStringLiteral("id"), JsonValue(id));
        shelf.insert(QStringLiteral("name"), JsonValue(QStringLiteral("暂存%1").arg(s + 1)));
        shelf.insert(QStringLiteral("factoryAreaId"), JsonValue(demoBoardLargeAreaId));
        JsonArray tags;
        for (int l = 0; l < (s == 2 ? 20 : 2 + s); ++l, ++lot)
            tags.append(JsonValue(demoBoardTag(tagNo++, id, lot)));
        shelf.insert(QStringLiteral("tagList"), JsonValue(std::move(tags)));
        shelves.append(JsonValue(demoBoardRect(shelf, 1480 + s * 210, 940, 200, s == 3 ? 60 : 200)));
    }
    area.insert(QStringLiteral("shelfLayoutGroups"), JsonValue(std::move(groups)));
    area.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
    return area;
}

namespace {

// The boards of the demo, changed by writes; the server's threads and the timer share it.
class DemoBoardModel {
public:
    explicit DemoBoardModel(const QString& stockDataFile) {
        _areas.emplace(demoBoardLargeAreaId, demoBoardLargeArea());
        QFile file(demoDataPath(stockDataFile));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const JsonObject stock = JsonReader::parse(file.readAll()).toObject();
        JsonObject board = stock.value(u"board").toObject();
        const JsonArray tasks = stock.value(u"tasks").toArray();
        const JsonArray tags = stock.value(u"tags").toArray();
        JsonArray machines;
        for (JsonValue machine : board.value(u"machines").toArray()) {
            JsonArray list;
            for (const JsonValue& task : tasks) {
                if (demoBoardText(task[u"assignedMachineId"]) == demoBoardText(machine[u"id"]))
                    list.append(task);
            }
            machine.mutableObject().insert(QStringLiteral("taskList"), JsonValue(std::move(list)));
            machines.append(std::move(machine));
        }
        board.insert(QStringLiteral("machines"), JsonValue(std::move(machines)));
        JsonArray shelves;
        for (JsonValue shelf : board.value(u"shelves").toArray()) {
            JsonArray list;
            for (const JsonValue& tag : tags) {
                if (demoBoardText(tag[u"shelfId"]) == demoBoardText(shelf[u"id"]))
                    list.append(tag);
            }
            shelf.mutableObject().insert(QStringLiteral("tagList"), JsonValue(std::move(list)));
            shelves.append(std::move(shelf));
        }
        board.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
        _areas.emplace(demoBoardText(board.value(u"factoryAreaId")), std::move(board));
    }

    JsonObject board(const QString& areaId, bool withShelves) const {
        QMutexLocker lock(&_mutex);
        const auto it = _areas.find(areaId);
        if (it == _areas.end())
            return {};
        JsonObject out = it->second;
        if (!withShelves) {
            out.remove(u"shelves"_qs);
            out.remove(u"shelfLayoutGroups"_qs);
        }
        return out;
    }

    JsonObject machineSnapshot(const QString& areaId, const QStringList& ids) const {
        QMutexLocker lock(&_mutex);
        JsonArray machines;
        QSet<QString> found;
        if (const auto it = _areas.find(areaId); it != _areas.end()) {
            for (const JsonValue& machine : it->second.value(u"machines").toArray()) {
                const QString id = demoBoardText(machine[u"id"]);
                if (ids.contains(id)) {
                    machines.append(machine);
                    found.insert(id);
                }
            }
        }
        QStringList removed;
        for (const QString& id : ids) {
            if (!found.contains(id))
                removed.append(id);
        }
        JsonObject out;
        out.insert(QStringLiteral("machines"), JsonValue(std::move(machines)));
        out.insert(QStringLiteral("removedMachineIds"), JsonValue(demoBoardArray(removed)));
        return out;
    }

    JsonObject shelfSnapshot(const QString& areaId, const QStringList& ids) const {
        QMutexLocker lock(&_mutex);
        JsonArray shelves;
        if (const auto it = _areas.find(areaId); it != _areas.end()) {
            for (const JsonValue& shelf : it->second.value(u"shelves").toArray()) {
                if (ids.isEmpty() || ids.contains(demoBoardText(shelf[u"id"])))
                    shelves.append(shelf);
            }
        }
        JsonObject out;
        out.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
        return out;
    }

    // Every shelf of every area, with its area id.
    std::vector<std::pair<QString, JsonObject>> shelves() const {
        QMutexLocker lock(&_mutex);
        std::vector<std::pair<QString, JsonObject>> out;
        for (const auto& [areaId, area] : _areas) {
            for (const JsonValue& shelf : area.value(u"shelves").toArray())
                out.emplace_back(areaId, shelf.isObject() ? shelf.toObject() : JsonObject());
        }
        return out;
    }

    // Moves a task onto a machine; answers the machines touched and their area.
    std::pair<QString, QStringList> assign(const QString& taskId, const QString& targetId) {
        QMutexLocker lock(&_mutex);
        for (auto& [areaId, area] : _areas) {
            JsonArray machines = area.value(u"machines").toArray();
            std::optional<JsonValue> task;
            QString source;
            for (JsonValue& machine : machines) {
                JsonArray list = machine[u"taskList"].toArray();
                for (qsizetype i = 0; i < list.size(); ++i) {
                    if (demoBoardText(list[i][u"id"]) == taskId) {
                        task = list[i];
                        source = demoBoardText(machine[u"id"]);
                        list.removeAt(i);
                        machine.mutableObject().insert(QStringLiteral("taskList"),
                                                       JsonValue(std::move(list)));
                        break;
                    }
                }
                if (task)
                    break;
            }
            bool placed = false;
            for (JsonValue& machine : machines) {
                if (demoBoardText(machine[u"id"]) != targetId)
                    continue;
                JsonValue moved = task.value_or(JsonValue(JsonObject{{u"id"_qs, JsonValue(taskId)}}));
                moved.mutableObject().insert(QStringLiteral("assignedMachineId"), JsonValue(targetId));
                JsonArray list = machine[u"taskList"].toArray();
                list.append(std::move(moved));
                machine.mutableObject().insert(QStringLiteral("taskList"), JsonValue(std::move(list)));
                placed = true;
            }
            if (placed) {
                area.insert(QStringLiteral("machines"), JsonValue(std::move(machines)));
                QStringList touched{targetId};
                if (!source.isEmpty() && source != targetId)
                    touched.prepend(source);
                return {areaId, touched};
            }
        }
        return {};
    }

    // Sets a machine's health from a status event; answers its area.
    // Sets the machine's status and keeps the event for the event list (newest first).
    QString recordEvent(const JsonObject& event) {
        QMutexLocker lock(&_mutex);
        const QString machineId = demoBoardText(event.value(u"machineId"));
        const QString status = demoBoardText(event.value(u"resultStatus"));
        for (auto& [areaId, area] : _areas) {
            JsonArray machines = area.value(u"machines").toArray();
            for (JsonValue& machine : machines) {
                if (demoBoardText(machine[u"id"]) != machineId)
                    continue;
                if (!status.isEmpty())
                    machine.mutableObject().insert(QStringLiteral("healthStatus"), JsonValue(status));
                area.insert(QStringLiteral("machines"), JsonValue(std::move(machines)));
                JsonObject kept = event;
                kept.insert(QStringLiteral("id"), JsonValue(QStringLiteral("T1xEv%1").arg(++_lastEventId)));
                kept.insert(QStringLiteral("createUserId"), JsonValue(QStringLiteral("demo-user")));
                kept.insert(
                    QStringLiteral("createDate"),
                    JsonValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
                _events.insert(_events.begin(), std::move(kept));
                return areaId;
            }
        }
        return {};
    }

    // Takes a shelf, or a group with its shelves, off the board; answers its area (empty when
    // unknown).
    QString disable(const QString& id, bool group) {
        QMutexLocker lock(&_mutex);
        for (auto& [areaId, area] : _areas) {
            bool found = false;
            JsonArray groups;
            for (const JsonValue& g : area.value(u"shelfLayoutGroups").toArray()) {
                if (group && demoBoardText(g[u"id"]) == id)
                    found = true;
                else
                    groups.append(g);
            }
            JsonArray shelves;
            for (const JsonValue& shelf : area.value(u"shelves").toArray()) {
                const bool gone = group ? demoBoardText(shelf[u"layoutGroupId"]) == id && found
                                        : demoBoardText(shelf[u"id"]) == id;
                if (gone)
                    found = true;
                else
                    shelves.append(shelf);
            }
            if (!found)
                continue;
            area.insert(QStringLiteral("shelfLayoutGroups"), JsonValue(std::move(groups)));
            area.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
            return areaId;
        }
        return {};
    }

    // Saves a shelf layout group with its shelves: listed shelves with an id join the
    // group, those without become new shelves, detached ones stay in the area on their own.
    // Answers the group's id and its area (empty id when the group to update is unknown).
    std::pair<QString, QString> saveGroup(const JsonObject& body, bool update) {
        QMutexLocker lock(&_mutex);
        const QString areaId = demoBoardText(body.value(u"factoryAreaId"));
        const auto it = _areas.find(areaId);
        if (it == _areas.end())
            return {};
        JsonObject& area = it->second;
        QString groupId = demoBoardText(body.value(u"id"));
        JsonArray groups = area.value(u"shelfLayoutGroups").toArray();
        JsonObject group = body;
        group.remove(u"shelves"_qs);
        group.remove(u"detachedShelfIds"_qs);
        if (update) {
            const auto found = std::find_if(groups.begin(), groups.end(), [&](const JsonValue& g) {
                return demoBoardText(g[u"id"]) == groupId;
            });
            if (groupId.isEmpty() || found == groups.end())
                return {};
            *found = JsonValue(group);
        } else {
            groupId = QStringLiteral("T1xSg%1").arg(++_lastGroupId + 100);
            group.insert(QStringLiteral("id"), JsonValue(groupId));
            groups.append(JsonValue(group));
        }
        area.insert(QStringLiteral("shelfLayoutGroups"), JsonValue(std::move(groups)));

        const QStringList detached = demoBoardIds(JsonValue(body), u"detachedShelfIds");
        JsonArray shelves = area.value(u"shelves").toArray();
        for (JsonValue& shelf : shelves) {
            if (detached.contains(demoBoardText(shelf[u"id"])))
                shelf.mutableObject().insert(QStringLiteral("layoutGroupId"), JsonValue());
        }
        for (const JsonValue& entry : body.value(u"shelves").toArray()) {
            JsonObject fields = entry.isObject() ? entry.toObject() : JsonObject();
            fields.insert(QStringLiteral("layoutGroupId"), JsonValue(groupId));
            const QString shelfId = demoBoardText(fields.value(u"id"));
            const auto found = std::find_if(shelves.begin(), shelves.end(), [&](const JsonValue& s) {
                return !shelfId.isEmpty() && demoBoardText(s[u"id"]) == shelfId;
            });
            if (found != shelves.end()) {
                for (const auto& [key, value] : fields)
                    found->mutableObject().insert(key, value);
            } else {
                fields.insert(QStringLiteral("id"),
                              JsonValue(QStringLiteral("T1xSh%1").arg(++_lastShelfId + 500)));
                fields.insert(QStringLiteral("tagList"), JsonValue(JsonArray()));
                shelves.append(JsonValue(std::move(fields)));
            }
        }
        area.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
        return {groupId, areaId};
    }

    // A shelf of a board by id, without its tags; empty when no board holds it.
    JsonObject shelf(const QString& id) const {
        QMutexLocker lock(&_mutex);
        for (const auto& [areaId, area] : _areas) {
            for (const JsonValue& shelf : area.value(u"shelves").toArray()) {
                if (!id.isEmpty() && demoBoardText(shelf[u"id"]) == id) {
                    JsonObject out = shelf.toObject();
                    out.remove(u"tagList"_qs);
                    return out;
                }
            }
        }
        return {};
    }

    QString nextShelfId() {
        QMutexLocker lock(&_mutex);
        return QStringLiteral("T1xSh%1").arg(++_lastShelfId + 500);
    }

    // Puts a shelf saved by the shelf dialog on the board of its area, off any other, keeping
    // its tags and group; answers the areas whose boards changed.
    QStringList saveShelf(const JsonObject& record) {
        QMutexLocker lock(&_mutex);
        const QString id = demoBoardText(record.value(u"id"));
        const QString targetArea = demoBoardText(record.value(u"factoryAreaId"));
        JsonObject merged;
        QStringList touched;
        for (auto& [areaId, area] : _areas) {
            JsonArray shelves = area.value(u"shelves").toArray();
            for (qsizetype i = 0; i < shelves.size(); ++i) {
                if (demoBoardText(shelves[i][u"id"]) != id)
                    continue;
                merged = shelves[i].toObject();
                if (areaId != targetArea) {
                    shelves.removeAt(i);
                    area.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
                    touched << areaId;
                }
                break;
            }
        }
        for (const auto& [key, value] : record) {
            if (key != u"tagList")
                merged.insert(key, value);
        }
        if (!merged.value(u"tagList").isArray())
            merged.insert(QStringLiteral("tagList"), JsonValue(JsonArray()));
        const auto it = _areas.find(targetArea);
        if (it == _areas.end())
            return touched;
        JsonArray shelves = it->second.value(u"shelves").toArray();
        const auto found = std::find_if(shelves.begin(), shelves.end(),
                                        [&](const JsonValue& s) { return demoBoardText(s[u"id"]) == id; });
        if (found != shelves.end())
            *found = JsonValue(std::move(merged));
        else
            shelves.append(JsonValue(std::move(merged)));
        it->second.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
        touched << targetArea;
        return touched;
    }

    // Closes a task by force (finished) or takes the closing back; answers the machine and
    // its area, empty when the task is unknown.
    std::pair<QString, QString> finishTask(const QString& taskId, bool finish) {
        QMutexLocker lock(&_mutex);
        for (auto& [areaId, area] : _areas) {
            JsonArray machines = area.value(u"machines").toArray();
            for (JsonValue& machine : machines) {
                JsonArray list = machine[u"taskList"].toArray();
                for (JsonValue& task : list) {
                    if (demoBoardText(task[u"id"]) != taskId)
                        continue;
                    task.mutableObject().insert(
                        QStringLiteral("sts"), JsonValue(finish ? QStringLiteral("F") : QStringLiteral("W")));
                    task.mutableObject().insert(QStringLiteral("forceFinish"), JsonValue(finish));
                    machine.mutableObject().insert(QStringLiteral("taskList"), JsonValue(std::move(list)));
                    const QString machineId = demoBoardText(machine[u"id"]);
                    area.insert(QStringLiteral("machines"), JsonValue(std::move(machines)));
                    return {machineId, areaId};
                }
            }
        }
        return {};
    }

    // One page of the kept events; "simple#machineId" narrows them to one machine.
    JsonObject eventPage(const JsonValue& query) const {
        QMutexLocker lock(&_mutex);
        const QString machineId = demoBoardText(query[u"simple#machineId"]);
        JsonArray matched;
        for (const JsonObject& event : _events) {
            if (machineId.isEmpty() || demoBoardText(event.value(u"machineId")) == machineId)
                matched.append(JsonValue(event));
        }
        const qint64 begin = query[u"begin"].isNumber() ? query[u"begin"].toNumber().toInt() : 0;
        const qint64 size = query[u"pageSize"].isNumber() ? query[u"pageSize"].toNumber().toInt() : 20;
        JsonArray page;
        for (qint64 i = std::max<qint64>(begin, 0); i < std::min<qint64>(matched.size(), begin + size); ++i)
            page.append(matched[i]);
        return JsonObject{{QStringLiteral("dataList"), JsonValue(std::move(page))},
                          {QStringLiteral("total"), JsonValue(matched.size())},
                          {QStringLiteral("pageSize"), JsonValue(size)}};
    }

    // Puts each tag on its shelf (none for an empty id); answers the shelves touched by area.
    std::map<QString, QStringList> moveTags(const QStringList& tagIds, const QStringList& shelfIds) {
        QMutexLocker lock(&_mutex);
        std::map<QString, QStringList> touched;
        std::map<QString, JsonValue> taken;
        for (auto& [areaId, area] : _areas) {
            JsonArray shelves = area.value(u"shelves").toArray();
            for (JsonValue& shelf : shelves) {
                JsonArray kept;
                bool changed = false;
                for (const JsonValue& tag : shelf[u"tagList"].toArray()) {
                    const QString id = demoBoardText(tag[u"id"]);
                    if (tagIds.contains(id)) {
                        taken.insert_or_assign(id, tag);
                        changed = true;
                    } else {
                        kept.append(tag);
                    }
                }
                if (changed) {
                    touched[areaId].append(demoBoardText(shelf[u"id"]));
                    shelf.mutableObject().insert(QStringLiteral("tagList"), JsonValue(std::move(kept)));
                }
            }
            area.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
        }
        for (auto& [areaId, area] : _areas) {
            JsonArray shelves = area.value(u"shelves").toArray();
            for (JsonValue& shelf : shelves) {
                const QString shelfId = demoBoardText(shelf[u"id"]);
                JsonArray list = shelf[u"tagList"].toArray();
                bool changed = false;
                for (qsizetype i = 0; i < tagIds.size() && i < shelfIds.size(); ++i) {
                    if (shelfIds[i] != shelfId)
                        continue;
                    JsonValue tag = taken.count(tagIds[i])
                                        ? taken[tagIds[i]]
                                        : JsonValue(JsonObject{{u"id"_qs, JsonValue(tagIds[i])}});
                    tag.mutableObject().insert(QStringLiteral("shelfId"), JsonValue(shelfId));
                    list.append(std::move(tag));
                    changed = true;
                }
                if (changed) {
                    touched[areaId].append(shelfId);
                    shelf.mutableObject().insert(QStringLiteral("tagList"), JsonValue(std::move(list)));
                }
            }
            area.insert(QStringLiteral("shelves"), JsonValue(std::move(shelves)));
        }
        return touched;
    }

    // Places records of an area by id from a layout write's list.
    void place(const QString& areaId, QStringView listKey, const JsonArray& placed) {
        QMutexLocker lock(&_mutex);
        const auto it = _areas.find(areaId);
        if (it == _areas.end())
            return;
        JsonArray records = it->second.value(listKey).toArray();
        for (const JsonValue& update : placed) {
            const QString id = demoBoardText(update[u"id"]);
            bool found = false;
            for (JsonValue& record : records) {
                if (demoBoardText(record[u"id"]) != id)
                    continue;
                found = true;
                if (const JsonObject* fields = update.asObject()) {
                    for (const auto& [key, value] : *fields)
                        record.mutableObject().insert(key, value);
                }
            }
            (void)found;
        }
        it->second.insert(listKey.toString(), JsonValue(std::move(records)));
    }

    // The regions write sends the area's whole list: regions left out are deleted.
    void replaceRegions(const QString& areaId, const JsonArray& regions) {
        QMutexLocker lock(&_mutex);
        const auto it = _areas.find(areaId);
        if (it != _areas.end())
            it->second.insert(QStringLiteral("areaRegions"), JsonValue(regions));
    }

    void setLayout(const QString& areaId, const JsonObject& layout) {
        QMutexLocker lock(&_mutex);
        const auto it = _areas.find(areaId);
        if (it != _areas.end())
            it->second.insert(QStringLiteral("areaLayout"), JsonValue(layout));
    }

    // Moves the next unfinished task of the large area on; answers its machine.
    QString advance() {
        QMutexLocker lock(&_mutex);
        JsonObject& area = _areas[demoBoardLargeAreaId];
        JsonArray machines = area.value(u"machines").toArray();
        if (machines.isEmpty())
            return {};
        for (qsizetype tries = 0; tries < machines.size(); ++tries) {
            JsonValue& machine = machines[_next++ % machines.size()];
            JsonArray list = machine[u"taskList"].toArray();
            for (JsonValue& task : list) {
                const qint64 real = demoBoardText(task[u"realAmount"]).toLongLong();
                const qint64 done = demoBoardText(task[u"finishAmount"]).toLongLong();
                if (done >= real)
                    continue;
                task.mutableObject().insert(QStringLiteral("finishAmount"),
                                            JsonValue(QString::number(std::min(real, done + 5))));
                machine.mutableObject().insert(QStringLiteral("taskList"), JsonValue(std::move(list)));
                const QString id = demoBoardText(machine[u"id"]);
                area.insert(QStringLiteral("machines"), JsonValue(std::move(machines)));
                return id;
            }
        }
        return {};
    }

private:
    mutable QMutex _mutex;
    std::map<QString, JsonObject> _areas;
    std::vector<JsonObject> _events;
    qint64 _lastEventId = 0;
    int _lastGroupId = 0;
    int _lastShelfId = 0;
    qsizetype _next = 0;
};

JsonObject demoBoardScope(const QString& areaId, QStringView key, const QStringList& ids) {
    JsonObject scope;
    scope.insert(QStringLiteral("factoryAreaId"), JsonValue(areaId));
    if (!key.isEmpty())
        scope.insert(key.toString(), JsonValue(demoBoardArray(ids)));
    return scope;
}

}  // namespace

void installDemoBoardRoutes(FakeMesServer& server, const QString& stockDataFile, DemoEventPublisher publish,
                            QObject* owner, DemoTagShelfMove moveTagShelves) {
    auto model = std::make_shared<DemoBoardModel>(stockDataFile);
    // Events go out on the UI thread, which owns the stream's revisions.
    auto post = [publish, owner](QString topic, QString type, JsonObject scope) {
        QMetaObject::invokeMethod(
            owner, [publish, topic, type, scope] { publish(topic, type, scope); }, Qt::QueuedConnection);
    };

    // ---- Reads ----
    server.route(QStringLiteral("biz/machine-status/r/board.ajax"), [model](const RecordedRequest& r) {
        const JsonValue body = demoBoardBody(r);
        const JsonValue& shelves = body[u"includeShelves"];
        return FakeReply::success(JsonValue(
            model->board(demoBoardText(body[u"factoryAreaId"]), !shelves.isBool() || shelves.toBool())));
    });
    server.route(QStringLiteral("biz/machine-status/r/machine_snapshots.ajax"),
                 [model](const RecordedRequest& r) {
                     const JsonValue body = demoBoardBody(r);
                     return FakeReply::success(JsonValue(model->machineSnapshot(
                         demoBoardText(body[u"factoryAreaId"]), demoBoardIds(body, u"machineIds"))));
                 });
    server.route(QStringLiteral("biz/machine-status/r/shelf_snapshots.ajax"),
                 [model](const RecordedRequest& r) {
                     const JsonValue body = demoBoardBody(r);
                     return FakeReply::success(JsonValue(model->shelfSnapshot(
                         demoBoardText(body[u"factoryAreaId"]), demoBoardIds(body, u"shelfIds"))));
                 });

    // ---- Writes: each changes the board, then tells the other boards ----
    server.route(QStringLiteral("biz/benches/schedule_w/re_schedule_task.do"),
                 [model, post](const RecordedRequest& r) {
                     const JsonValue body = demoBoardBody(r);
                     const auto [areaId, machines] =
                         model->assign(demoBoardText(body[u"id"]), demoBoardText(body[u"assignedMachineId"]));
                     if (areaId.isEmpty())
                         return FakeReply::failure(QStringLiteral("设备不存在"));
                     post(QStringLiteral("factory-machine"), QStringLiteral("snapshot.changed"),
                          demoBoardScope(areaId, u"machineIds", machines));
                     return FakeReply::success({}, QStringLiteral("派工成功"));
                 });
    server.route(QStringLiteral("biz/machine-status/w_event/save_status_event.do"),
                 [model, post](const RecordedRequest& r) {
                     const JsonValue body = demoBoardBody(r);
                     const QString machineId = demoBoardText(body[u"machineId"]);
                     const QString areaId =
                         model->recordEvent(body.isObject() ? body.toObject() : JsonObject());
                     if (areaId.isEmpty())
                         return FakeReply::failure(QStringLiteral("设备不存在"));
                     post(QStringLiteral("factory-machine"), QStringLiteral("snapshot.changed"),
                          demoBoardScope(areaId, u"machineIds", {machineId}));
                     return FakeReply::success({}, QStringLiteral("设备事件已登记"));
                 });
    for (const bool group : {false, true}) {
        server.route(group ? QStringLiteral("basic/shelf/w/disabled_group.do")
                           : QStringLiteral("basic/shelf/w/disabled_list.do"),
                     [model, post, group](const RecordedRequest& r) {
                         const QString areaId = model->disable(r.queryValue(QStringLiteral("listid")), group);
                         if (areaId.isEmpty())
                             return FakeReply::failure(group ? QStringLiteral("库位组不存在")
                                                             : QStringLiteral("库位不存在"));
                         post(QStringLiteral("factory-layout"), QStringLiteral("configuration.changed"),
                              JsonObject{{QStringLiteral("factoryAreaId"), JsonValue(areaId)}});
                         return FakeReply::success(
                             {}, group ? QStringLiteral("库位组已禁用") : QStringLiteral("库位已禁用"));
                     });
    }
    for (const bool update : {false, true}) {
        server.route(update ? QStringLiteral("basic/shelf/w/update_group.do")
                            : QStringLiteral("basic/shelf/w/insert_group.do"),
                     [model, post, update](const RecordedRequest& r) {
                         const JsonValue body = demoBoardBody(r);
                         const auto [groupId, areaId] =
                             model->saveGroup(body.isObject() ? body.toObject() : JsonObject(), update);
                         if (groupId.isEmpty())
                             return FakeReply::failure(update ? QStringLiteral("库位组不存在")
                                                              : QStringLiteral("厂区不存在"));
                         post(QStringLiteral("factory-layout"), QStringLiteral("configuration.changed"),
                              JsonObject{{QStringLiteral("factoryAreaId"), JsonValue(areaId)}});
                         return FakeReply::success(
                             JsonValue(JsonObject{{QStringLiteral("id"), JsonValue(groupId)}}),
                             QStringLiteral("保存成功"));
                     });
    }
    // The shelf dialog of the board: board shelves read and save here; the master data (when
    // installed before) keeps the records it knows.
    const FakeHandler earlierShelfLoad = server.handler(QStringLiteral("basic/shelf/r/load.ajax"));
    server.route(QStringLiteral("basic/shelf/r/load.ajax"), [model, earlierShelfLoad](const RecordedRequest& r) {
        const JsonObject shelf = model->shelf(r.queryValue(QStringLiteral("id")));
        if (!shelf.isEmpty())
            return FakeReply::json(JsonValue(shelf));
        return earlierShelfLoad ? earlierShelfLoad(r) : FakeReply::failure(QStringLiteral("记录不存在"));
    });
    for (const bool update : {false, true}) {
        const QString path = update ? QStringLiteral("basic/shelf/w/update.do") : QStringLiteral("basic/shelf/w/insert.do");
        const FakeHandler earlier = server.handler(path);
        server.route(path, [model, post, update, earlier](const RecordedRequest& r) {
            const JsonValue body = demoBoardBody(r);
            if (!body.isObject() || demoBoardText(body[u"name"]).trimmed().isEmpty())
                return FakeReply::failure(QStringLiteral("名称不能为空"));
            JsonObject record = body.toObject();
            const bool onBoard = !model->shelf(demoBoardText(record.value(u"id"))).isEmpty();
            if (earlier) {
                const FakeReply stored = earlier(r);
                JsonValue reply;
                try {
                    reply = JsonReader::parse(stored.body);
                } catch (const std::exception&) {
                }
                if (reply[u"success"].isBool() && reply[u"success"].toBool() && reply[u"result"].isObject())
                    record = reply[u"result"].toObject();
                else if (!update || !onBoard)
                    return stored;
            } else if (!update) {
                record.insert(QStringLiteral("id"), JsonValue(model->nextShelfId()));
            } else if (!onBoard) {
                return FakeReply::failure(QStringLiteral("记录不存在"));
            }
            for (const QString& areaId : model->saveShelf(record))
                post(QStringLiteral("factory-layout"), QStringLiteral("configuration.changed"),
                     JsonObject{{QStringLiteral("factoryAreaId"), JsonValue(areaId)}});
            return FakeReply::success(JsonValue(record), QStringLiteral("保存成功"));
        });
    }
    for (const bool finish : {true, false}) {
        const QString path = finish ? QStringLiteral("biz/benches/f/finish_task.do")
                                    : QStringLiteral("biz/benches/f/cancel_finish_task.do");
        // Tasks the board does not hold (the workbench's) go to the route installed before.
        const FakeHandler earlier = server.handler(path);
        server.route(path,
                     [model, post, finish, earlier](const RecordedRequest& r) {
                         const auto [machineId, areaId] =
                             model->finishTask(r.queryValue(QStringLiteral("taskId")), finish);
                         if (machineId.isEmpty())
                             return earlier ? earlier(r) : FakeReply::failure(QStringLiteral("任务不存在"));
                         post(QStringLiteral("factory-machine"), QStringLiteral("snapshot.changed"),
                              demoBoardScope(areaId, u"machineIds", {machineId}));
                         return FakeReply::success({}, finish ? QStringLiteral("任务已强制关闭")
                                                              : QStringLiteral("已撤销强制关闭"));
                     });
    }
    server.route(QStringLiteral("biz/machine-status/r_event/event_list.ajax"),
                 [model](const RecordedRequest& r) {
                     return FakeReply::json(JsonValue(model->eventPage(demoBoardBody(r))));
                 });
    server.route(QStringLiteral("biz/tag/w/update_shelf.do"),
                 [model, post, moveTagShelves](const RecordedRequest& r) {
                     const JsonValue body = demoBoardBody(r);
                     const QStringList tagIds = demoBoardIds(body, u"tagIds");
                     QStringList shelfIds = demoBoardIds(body, u"shelfIds");
                     // The tag screens send one shelf for all their tags.
                     if (shelfIds.size() == 1)
                         shelfIds = QStringList(tagIds.size(), shelfIds.first());
                     if (tagIds.isEmpty() || tagIds.size() != shelfIds.size())
                         return FakeReply::failure(QStringLiteral("标签与库位数据无效"));
                     // The tag store holds the tags the tag reads answer; board-only tags are not in it.
                     if (moveTagShelves)
                         moveTagShelves(tagIds, shelfIds);
                     for (const auto& [areaId, shelves] : model->moveTags(tagIds, shelfIds))
                         post(QStringLiteral("factory-shelf"), QStringLiteral("snapshot.changed"),
                              demoBoardScope(areaId, u"shelfIds", shelves));
                     return FakeReply::success({}, QStringLiteral("标签库位已更新"));
                 });
    server.route(QStringLiteral("biz/machine-status/w/save_area_layout.do"),
                 [model](const RecordedRequest& r) {
                     const JsonValue body = demoBoardBody(r);
                     if (const JsonObject* layout = body.asObject())
                         model->setLayout(demoBoardText(body[u"factoryAreaId"]), *layout);
                     return FakeReply::success({}, QStringLiteral("保存成功"));
                 });
    server.route(QStringLiteral("biz/machine-status/w/save_area_regions.do"),
                 [model](const RecordedRequest& r) {
                     const JsonValue body = demoBoardBody(r);
                     model->replaceRegions(demoBoardText(body[u"factoryAreaId"]), body[u"regions"].toArray());
                     return FakeReply::success({}, QStringLiteral("保存成功"));
                 });
    server.route(
        QStringLiteral("biz/machine-status/w/save_machine_layouts.do"), [model](const RecordedRequest& r) {
            const JsonValue body = demoBoardBody(r);
            for (const JsonValue& machine : body[u"machines"].toArray())
                model->place(demoBoardText(machine[u"factoryAreaId"]), u"machines", JsonArray{machine});
            return FakeReply::success({}, QStringLiteral("保存成功"));
        });
    server.route(QStringLiteral("biz/machine-status/w/save_shelf_layouts.do"),
                 [model](const RecordedRequest& r) {
                     const JsonValue body = demoBoardBody(r);
                     const QString areaId = demoBoardText(body[u"factoryAreaId"]);
                     model->place(areaId, u"shelfLayoutGroups", body[u"shelfLayoutGroups"].toArray());
                     model->place(areaId, u"shelves", body[u"shelves"].toArray());
                     return FakeReply::success({}, QStringLiteral("保存成功"));
                 });
    server.route(QStringLiteral("biz/machine-status/w/notify_layout_change.do"),
                 [post](const RecordedRequest& r) {
                     const QString areaId = demoBoardText(demoBoardBody(r)[u"factoryAreaId"]);
                     post(QStringLiteral("factory-layout"), QStringLiteral("configuration.changed"),
                          demoBoardScope(areaId, {}, {}));
                     return FakeReply::success();
                 });

    installDemoReconciliationRoutes(
        server, [model] { return model->shelves(); }, post);

    // ---- The floor moves on: one machine's progress every few seconds ----
    auto* timer = new QTimer(owner);
    timer->setInterval(4000);
    QObject::connect(timer, &QTimer::timeout, owner, [model, publish] {
        const QString machineId = model->advance();
        if (!machineId.isEmpty())
            publish(QStringLiteral("factory-machine"), QStringLiteral("snapshot.changed"),
                    demoBoardScope(demoBoardLargeAreaId, u"machineIds", {machineId}));
    });
    timer->start();
}
