#include "model/dispatch/task_schedule_change_log_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<TaskScheduleChangeLogVo> kTaskScheduleChangeLogVoFields(
    QStringLiteral("TaskScheduleChangeLogVo"), VoNulls::Write,
    {VO_FIELD(TaskScheduleChangeLogVo, createByAi), VO_FIELD(TaskScheduleChangeLogVo, oldKnown),
     VO_FIELD(TaskScheduleChangeLogVo, newKnown), VO_FIELD(TaskScheduleChangeLogVo, id),
     VO_FIELD(TaskScheduleChangeLogVo, taskId), VO_FIELD(TaskScheduleChangeLogVo, baseProcessId),
     VO_FIELD(TaskScheduleChangeLogVo, scheduleType), VO_FIELD(TaskScheduleChangeLogVo, oldValue),
     VO_FIELD(TaskScheduleChangeLogVo, newValue), VO_FIELD(TaskScheduleChangeLogVo, createUserId),
     VO_FIELD(TaskScheduleChangeLogVo, createDate)});
}  // namespace

TaskScheduleChangeLogVo TaskScheduleChangeLogVo::fromJson(const JsonValue& json) {
    return kTaskScheduleChangeLogVoFields.read(json);
}

JsonValue TaskScheduleChangeLogVo::toJson() const {
    return JsonValue(kTaskScheduleChangeLogVoFields.write(*this));
}
