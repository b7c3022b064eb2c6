#include "components/desktop/workbenches/task_screen_input.h"

#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "utils/json_reader.h"

TaskScreenInput taskScreenInputOf(const RoutePageContext& context) {
    TaskScreenInput out;
    if (context.extra.metaType() == QMetaType::fromType<MachineTaskFormRequest>()) {
        out.task = context.extra.value<MachineTaskFormRequest>().task;
        out.taskId = out.task->id;
        return out;
    }
    out.values = context.extra.toMap().isEmpty() ? context.arguments : context.extra.toMap();
    const QString text = out.values.value(QStringLiteral("task")).toString();
    if (!text.isEmpty())
        out.task = TaskVo::fromJson(JsonReader::parse(text));
    if (out.values.contains(QStringLiteral("taskId")))
        out.taskId = out.values.value(QStringLiteral("taskId")).toString();
    return out;
}
