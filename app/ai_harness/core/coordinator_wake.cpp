#include "ai_harness/core/coordinator_wake.h"

#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QRegularExpression>

namespace {

std::optional<JsonObject> coordinatorWakeDecodeObject(const QString& payload) {
    if (!payload.startsWith(u'{'))
        return std::nullopt;
    try {
        const JsonValue json = JsonReader::parse(payload);
        if (const JsonObject* o = json.asObject())
            return *o;
    } catch (const FormatException&) {
    }
    return std::nullopt;
}

std::optional<QString> coordinatorWakeMember(const JsonObject& o, QStringView key) {
    if (const QString* text = o.value(key).asString())
        return *text;
    return std::nullopt;
}

}  // namespace

const EnumTable<CoordinatorWakeSource>& coordinatorWakeSources() {
    static const EnumTable<CoordinatorWakeSource> table{
        {CoordinatorWakeSource::firstInspection, QStringLiteral("firstInspection"), 0,
         QStringLiteral("首次巡查")},
        {CoordinatorWakeSource::scheduledInspection, QStringLiteral("scheduledInspection"), 1,
         QStringLiteral("定时巡查")},
        {CoordinatorWakeSource::scheduledFollowup, QStringLiteral("scheduledFollowup"), 2,
         QStringLiteral("约定跟进")},
        {CoordinatorWakeSource::mesEvent, QStringLiteral("mesEvent"), 3, QStringLiteral("MES 事件")},
        {CoordinatorWakeSource::humanReply, QStringLiteral("humanReply"), 4, QStringLiteral("人员回复")},
    };
    return table;
}

CoordinatorWakeReason CoordinatorWakeReason::forOccurrence(const CoordinatorScheduleOccurrence& occurrence) {
    JsonObject body{
        {QStringLiteral("事项"), occurrence.schedule.topic},
        {QStringLiteral("缘由"), occurrence.schedule.reason},
        {QStringLiteral("时区"), QStringLiteral("UTC+08:00")},
        {QStringLiteral("原定时间"), formatCoordinatorBusinessTime(occurrence.schedule.nextDueAt)},
    };
    if (occurrence.count > 1) {
        body.appendUnique(QStringLiteral("合并到期次数"), occurrence.count);
        body.appendUnique(QStringLiteral("末次原定时间"), formatCoordinatorBusinessTime(occurrence.dueTime));
    }
    if (occurrence.nextTime)
        body.appendUnique(QStringLiteral("下次巡查"), formatCoordinatorBusinessTime(*occurrence.nextTime));
    const auto source = occurrence.nextTime ? CoordinatorWakeSource::scheduledInspection
                                            : CoordinatorWakeSource::scheduledFollowup;
    return {source, JsonWriter::write(JsonValue(body))};
}

QString coordinatorWakeText(const QList<CoordinatorWakeReason>& reasons) {
    QStringList parts;
    for (const auto& reason : reasons)
        parts << u'【' + coordinatorWakeSources().label(reason.source) + u'】' + reason.text;
    return parts.join(QStringLiteral("\n\n"));
}

std::optional<CoordinatorWakeEvent> CoordinatorWakeEvent::fromRecorded(const JsonObject& json) {
    CoordinatorWakeEvent event;
    const std::pair<const char16_t*, QString*> required[] = {
        {u"event_id", &event.eventId},
        {u"object_type", &event.objectType},
        {u"object_label", &event.objectLabel},
        {u"object_id", &event.objectId},
        {u"action_label", &event.actionLabel},
        {u"enqueued_at_mes", &event.enqueuedAtMes},
        {u"operator_user_id", &event.operatorUserId},
        {u"source", &event.source},
    };
    for (const auto& [key, target] : required) {
        const auto text = coordinatorWakeMember(json, key);
        if (!text)
            return std::nullopt;
        *target = *text;
    }
    event.summary = coordinatorWakeMember(json, u"summary");
    event.sourceWorkId = coordinatorWakeMember(json, u"source_work_id");
    event.carriedAlong = json.value(u"delivery") == JsonValue(QStringLiteral("随带"));
    return event;
}

std::optional<CoordinatorWakeEventPage> CoordinatorWakeEventPage::fromRecorded(const JsonObject& json) {
    const auto batchId = coordinatorWakeMember(json, u"batch_id");
    const auto claimedAt = coordinatorWakeMember(json, u"claimed_at_mes");
    const JsonNumber* total = json.value(u"total").asNumber();
    const JsonArray* events = json.value(u"events").asArray();
    if (!batchId || batchId->isEmpty() || !claimedAt || !total || !total->isInteger() || total->toInt() < 1 ||
        !events || events->size() > kMaxEvents || events->size() > total->toInt())
        return std::nullopt;
    CoordinatorWakeEventPage page;
    page.batchId = *batchId;
    page.claimedAtMes = *claimedAt;
    page.total = total->toInt();
    for (const JsonValue& element : *events) {
        const JsonObject* o = element.asObject();
        const auto event = o ? CoordinatorWakeEvent::fromRecorded(*o) : std::nullopt;
        if (!event)
            return std::nullopt;
        page.events << *event;
    }
    if (const JsonObject* cursor = json.value(u"next_cursor").asObject()) {
        const auto beforeTime = coordinatorWakeMember(*cursor, u"before_time");
        const auto beforeId = coordinatorWakeMember(*cursor, u"before_id");
        if (beforeTime && beforeId)
            page.nextCursor = std::make_pair(*beforeTime, *beforeId);
    }
    return page;
}

CoordinatorWakeDetails CoordinatorWakeDetails::fromAdmission(const QStringList& sourceNames,
                                                             const QString& text) {
    QStringList labels;
    for (const auto& entry : coordinatorWakeSources().entries())
        labels << entry.label;
    // Labels are used as they stand: none holds a pattern character.
    const QRegularExpression header(QStringLiteral("^【(") + labels.join(u'|') + QStringLiteral(")】"),
                                    QRegularExpression::MultilineOption);
    QList<QRegularExpressionMatch> matches;
    for (auto it = header.globalMatch(text); it.hasNext();)
        matches << it.next();

    CoordinatorWakeDetails details;
    for (qsizetype i = 0; i < sourceNames.size(); ++i) {
        CoordinatorWakeSection section;
        section.source = coordinatorWakeSources().fromName(sourceNames[i]);
        QString body;
        if (i < matches.size() && section.source &&
            matches[i].captured(1) == coordinatorWakeSources().label(*section.source)) {
            const qsizetype start = matches[i].capturedEnd(0);
            const qsizetype end = i + 1 < matches.size() ? matches[i + 1].capturedStart(0) : text.size();
            body = text.mid(start, end - start).trimmed();
        }
        std::optional<QString> payload;
        if (section.source == CoordinatorWakeSource::mesEvent) {
            const qsizetype lineBreak = body.indexOf(u'\n');
            payload = lineBreak < 0 ? body : body.mid(lineBreak + 1);
        } else if (section.source == CoordinatorWakeSource::scheduledInspection ||
                   section.source == CoordinatorWakeSource::scheduledFollowup) {
            payload = body;
        }
        const std::optional<JsonObject> object =
            payload ? coordinatorWakeDecodeObject(*payload) : std::nullopt;
        if (!section.source) {
            section.displayText = body;
        } else {
            switch (*section.source) {
                case CoordinatorWakeSource::firstInspection:
                    section.displayText = QStringLiteral("本机开启自动运行后，触发首次巡查。");
                    break;
                case CoordinatorWakeSource::mesEvent:
                    section.displayText =
                        QStringLiteral("本轮收到的变更通知，最新在前。单据当前状态以原单为准。");
                    break;
                case CoordinatorWakeSource::scheduledInspection:
                case CoordinatorWakeSource::scheduledFollowup: {
                    QStringList texts;
                    if (object) {
                        for (const char16_t* key : {u"事项", u"缘由"}) {
                            const auto value = coordinatorWakeMember(*object, key);
                            if (value && !value->isEmpty())
                                texts << *value;
                        }
                    }
                    section.displayText = texts.join(QStringLiteral(" · "));
                    break;
                }
                case CoordinatorWakeSource::humanReply:
                    section.displayText = body;
                    break;
            }
        }
        if (object) {
            section.scheduledTime = coordinatorWakeMember(*object, u"原定时间");
            section.timeZone = coordinatorWakeMember(*object, u"时区");
            if (section.source == CoordinatorWakeSource::mesEvent)
                section.eventPage = CoordinatorWakeEventPage::fromRecorded(*object);
        }
        details.sections << section;
    }
    return details;
}

QString CoordinatorWakeDetails::summary() const {
    QStringList texts;
    for (const auto& section : sections) {
        QString text;
        if (section.eventPage)
            text = QString::number(section.eventPage->total) + QStringLiteral(" 条 MES 事件");
        else if (section.source)
            text = coordinatorWakeSources().label(*section.source);
        else
            text = QStringLiteral("自动触发");
        if (!texts.contains(text))
            texts << text;
    }
    return texts.join(QStringLiteral(" · "));
}
