#include "model/dispatch/task_setup_execution_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<TaskSetupExecutionVo> kTaskSetupExecutionVoFields(
    QStringLiteral("TaskSetupExecutionVo"), VoNulls::Write,
    {VO_FIELD(TaskSetupExecutionVo, releaseStageId),
     VO_FIELD(TaskSetupExecutionVo, id),
     VO_FIELD(TaskSetupExecutionVo, executionId),
     VO_FIELD(TaskSetupExecutionVo, supersedesId),
     VO_FIELD(TaskSetupExecutionVo, taskId),
     VO_FIELD(TaskSetupExecutionVo, preparationId),
     VO_FIELD(TaskSetupExecutionVo, kind),
     VO_FIELD(TaskSetupExecutionVo, machineId),
     VO_FIELD(TaskSetupExecutionVo, sourceNodeId),
     VO_FIELD(TaskSetupExecutionVo, physicalConfigurationRevision),
     VO_FIELD(TaskSetupExecutionVo, machineTypeId),
     VO_FIELD(TaskSetupExecutionVo, phaseEmployeeId),
     VO_FIELD(TaskSetupExecutionVo, memo),
     VO_FIELD(TaskSetupExecutionVo, createUserId),
     VO_FIELD(TaskSetupExecutionVo, revision),
     VO_FIELD(TaskSetupExecutionVo, groupNo),
     VO_FIELD(TaskSetupExecutionVo, completedAt),
     VO_FIELD(TaskSetupExecutionVo, createDate),
     VO_FIELD(TaskSetupExecutionVo, voided),
     VO_FIELD(TaskSetupExecutionVo, createByAi),
     VO_FIELD(TaskSetupExecutionVo, preparedToolingIds),
     VO_FIELD(TaskSetupExecutionVo, releasedToolingIds),
     VO_FIELD(TaskSetupExecutionVo, retainedToolingIds)});
}  // namespace

TaskSetupExecutionVo TaskSetupExecutionVo::fromJson(const JsonValue& json) {
    return kTaskSetupExecutionVoFields.read(json);
}

JsonValue TaskSetupExecutionVo::toJson() const {
    return JsonValue(kTaskSetupExecutionVoFields.write(*this));
}
