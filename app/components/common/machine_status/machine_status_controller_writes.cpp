// The board's writes: task assignment, machine events and shelf-tag moves. None changes the
// board before the server answered; each waits for a partial refresh of what it touched.
#include "components/common/machine_status/machine_status_controller.h"

#include "dao/machine_status_dao.h"
#include "model/machine_status/machine_maintenance_record_vo.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace {

bool machineStatusWritesHasHan(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

// Trimmed, empty ones dropped, each once, in order.
QStringList machineStatusWritesDistinct(const QStringList& ids) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : ids) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !seen.contains(trimmed)) {
            seen.insert(trimmed);
            out.append(trimmed);
        }
    }
    return out;
}

}  // namespace

CommonMessage MachineStatusController::withUserMessage(const CommonMessage& reply, const QString& failureText,
                                                       const QString& successText) {
    static const QRegularExpression asciiWord(QStringLiteral("[A-Za-z]{3,}"));
    CommonMessage out = reply;
    const QString message = reply.message.trimmed();
    const QString fixed = reply.success ? successText : failureText;
    out.message =
        !message.isEmpty() && machineStatusWritesHasHan(message) && !asciiWord.match(message).hasMatch()
            ? message
            : fixed;
    return out;
}

TaskVo MachineStatusController::copyTaskForAssignment(const TaskVo& task) {
    TaskVo copy;
    copy.groupNo = task.groupNo;
    copy.id = task.id;
    copy.code = task.code;
    copy.nodeType = task.nodeType;
    copy.materialId = task.materialId;
    copy.nodeId = task.nodeId;
    copy.belongItemId = task.belongItemId;
    copy.stockNode = task.stockNode;
    copy.supplierId = task.supplierId;
    copy.partnerId = task.partnerId;
    copy.processTemplateId = task.processTemplateId;
    copy.employeId = task.employeId;
    copy.assignedEmployeId = task.assignedEmployeId;
    copy.assignedMachineId = task.assignedMachineId;
    copy.assignedTeamId = task.assignedTeamId;
    copy.ownerId = task.ownerId;
    copy.plannedStartTime = task.plannedStartTime;
    copy.actualStartTime = task.actualStartTime;
    copy.finishTime = task.finishTime;
    copy.planTime = task.planTime;
    copy.number = task.number;
    copy.unitId = task.unitId;
    copy.realAmount = task.realAmount;
    copy.finishAmount = task.finishAmount;
    copy.badAmount = task.badAmount;
    copy.singlePrice = task.singlePrice;
    copy.totalPrice = task.totalPrice;
    copy.pricingUnitId = task.pricingUnitId;
    copy.memo = task.memo;
    copy.sts = task.sts;
    copy.repairTask = task.repairTask;
    copy.createDate = task.createDate;
    copy.createUserId = task.createUserId;
    // A process is a plain record: copying it copies every field.
    copy.processList = task.processList;
    return copy;
}

QCoro::Task<std::optional<CommonMessage>> MachineStatusController::assignTaskToMachine(QString taskId,
                                                                                       QString machineId) {
    const TaskVo* found = nullptr;
    for (const TaskVo& task : _state.unassignedTasks()) {
        if (task.id == taskId) {
            found = &task;
            break;
        }
    }
    if (!found)
        co_return std::nullopt;
    TaskVo copy = copyTaskForAssignment(*found);
    if (!copy.processList || copy.processList->empty())
        throw StateError(QStringLiteral("请刷新工单组信息"));
    copy.setAssignedMachine(machineId);
    // Named first: g++ 12 destroys a temporary written inside co_await twice.
    std::function<QCoro::Task<CommonMessage>()> send = [this, machineId, copy] {
        return _dao.assignTaskToMachine(machineId, copy);
    };
    auto sending = _sendAssignment({machineId}, std::move(send), QStringLiteral("指派设备"),
                                   QStringLiteral("指派设备失败"), QStringLiteral("派工单已指派设备"));
    co_return co_await std::move(sending);
}

QCoro::Task<std::optional<CommonMessage>> MachineStatusController::reassignTaskToMachine(
    QString sourceMachineId, QString targetMachineId, QString taskId) {
    if (sourceMachineId == targetMachineId)
        co_return CommonMessage(false, QStringLiteral("派工单已在当前设备"));
    const MachineTaskLoadVo* load = _state.loadByMachineId().find(sourceMachineId);
    if (!load)
        co_return std::nullopt;
    const TaskVo* found = nullptr;
    for (const TaskVo& task : load->tasks) {
        if (task.id == taskId) {
            found = &task;
            break;
        }
    }
    if (!found)
        co_return std::nullopt;
    TaskVo copy = copyTaskForAssignment(*found);
    if (copy.assignedMachineId != sourceMachineId)
        throw StateError(QStringLiteral("工单指派已变化，请刷新"));
    copy.setAssignedMachine(targetMachineId);
    std::function<QCoro::Task<CommonMessage>()> send = [this, sourceMachineId, targetMachineId, copy] {
        return _dao.reassignTaskToMachine(sourceMachineId, targetMachineId, copy);
    };
    auto sending =
        _sendAssignment({sourceMachineId, targetMachineId}, std::move(send), QStringLiteral("改派设备"),
                        QStringLiteral("改派设备失败"), QStringLiteral("派工单已改派设备"));
    co_return co_await std::move(sending);
}

QCoro::Task<std::optional<CommonMessage>> MachineStatusController::_sendAssignment(
    QStringList refreshMachineIds, std::function<QCoro::Task<CommonMessage>()> send, QString action,
    QString failureText, QString successText) {
    QPointer<MachineStatusController> self(this);
    _setSaving(true);
    std::exception_ptr failure;
    try {
        auto sending = send();
        const CommonMessage reply = withUserMessage(co_await std::move(sending), failureText, successText);
        if (!self)
            co_return reply;
        _setSaving(false);
        if (reply.success) {
            auto refreshing = refreshMachineSnapshots(refreshMachineIds);
            co_await std::move(refreshing);
            if (!self)
                co_return reply;
            auto reloading = refreshUnassignedTasks();
            co_await std::move(reloading);
        } else {
            InfoUtils::error(reply.message);
        }
        co_return reply;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        _setSaving(false);
        _logActionError(action, failure);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<CommonMessage>> MachineStatusController::saveMachineStatusEvent(
    MachineMaintenanceRecordVo record) {
    QPointer<MachineStatusController> self(this);
    _setSaving(true);
    std::exception_ptr failure;
    try {
        auto sending = _dao.saveMachineStatusEvent(record);
        const CommonMessage reply =
            withUserMessage(co_await std::move(sending), QStringLiteral("登记设备事件失败"),
                            QStringLiteral("设备事件已登记"));
        if (!self)
            co_return reply;
        _setSaving(false);
        if (reply.success) {
            const QString machineId = record.machineId.value_or(QString());
            if (!machineId.isEmpty()) {
                auto refreshing = refreshMachineSnapshots({machineId});
                co_await std::move(refreshing);
            }
        } else {
            InfoUtils::error(reply.message);
        }
        co_return reply;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        _setSaving(false);
        _logActionError(QStringLiteral("登记设备事件"), failure);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<CommonMessage>> MachineStatusController::updateShelfTags(
    QString shelfId, std::vector<BizTagVo> tags) {
    const QString target = shelfId.trimmed();
    QStringList tagIds;
    QStringList sources;
    for (const BizTagVo& tag : tags) {
        if (tag.id)
            tagIds.append(*tag.id);
        if (tag.shelfId)
            sources.append(*tag.shelfId);
    }
    tagIds = machineStatusWritesDistinct(tagIds);
    if (tagIds.isEmpty())
        co_return CommonMessage(false, QStringLiteral("标签无效"));
    QStringList shelfIds;
    for (qsizetype i = 0; i < tagIds.size(); ++i)
        shelfIds.append(target);
    auto moving = updateShelfTagsById(std::move(shelfIds), std::move(tagIds), std::move(sources));
    co_return co_await std::move(moving);
}

QCoro::Task<std::optional<CommonMessage>> MachineStatusController::updateShelfTagsById(
    QStringList shelfIds, QStringList tagIds, QStringList sourceShelfIds) {
    QStringList keptShelves;
    QStringList keptTags;
    if (shelfIds.size() == tagIds.size()) {
        QSet<QString> seen;
        for (qsizetype i = 0; i < tagIds.size(); ++i) {
            const QString tagId = tagIds[i].trimmed();
            if (tagId.isEmpty() || seen.contains(tagId))
                continue;
            seen.insert(tagId);
            keptTags.append(tagId);
            keptShelves.append(shelfIds[i].trimmed());  // an empty one takes the tag off its shelf
        }
    }
    if (keptTags.isEmpty())
        co_return CommonMessage(false, QStringLiteral("标签与库位数据无效"));
    const QStringList refreshIds =
        machineStatusWritesDistinct(sourceShelfIds + _shelfIdsHoldingTags(keptTags) + keptShelves);

    QPointer<MachineStatusController> self(this);
    _setSaving(true);
    std::exception_ptr failure;
    try {
        auto sending = _dao.updateShelfTags(keptTags, keptShelves);
        const CommonMessage reply =
            withUserMessage(co_await std::move(sending), QStringLiteral("更新标签库位失败"),
                            QStringLiteral("标签库位已更新"));
        if (!self)
            co_return reply;
        _setSaving(false);
        if (reply.success) {
            auto refreshing = refreshShelfSnapshots(refreshIds);
            co_await std::move(refreshing);
            if (self && _state.auxiliaryPanel() == MachineStatusAuxiliaryPanel::unassignedShelfTags) {
                auto reloading = refreshUnassignedShelfTags();
                co_await std::move(reloading);
            }
        }
        co_return reply;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        _setSaving(false);
        _logActionError(QStringLiteral("更新标签库位"), failure);
    }
    co_return std::nullopt;
}

QCoro::Task<> MachineStatusController::refreshShelfSnapshotsForTags(std::vector<BizTagVo> tags) {
    QStringList sources;
    QStringList tagIds;
    for (const BizTagVo& tag : tags) {
        if (tag.shelfId)
            sources.append(*tag.shelfId);
        if (tag.id)
            tagIds.append(tag.id->trimmed());
    }
    const QStringList ids = machineStatusWritesDistinct(sources + _shelfIdsHoldingTags(tagIds));
    QPointer<MachineStatusController> self(this);
    auto refreshing = refreshShelfSnapshots(ids);
    co_await std::move(refreshing);
    if (self && _state.auxiliaryPanel() == MachineStatusAuxiliaryPanel::unassignedShelfTags) {
        auto reloading = refreshUnassignedShelfTags();
        co_await std::move(reloading);
    }
}

void MachineStatusController::_setSaving(bool saving) {
    MachineStatusBoardState::Changes changes;
    changes.isSaving = saving;
    _update(std::move(changes));
}

QStringList MachineStatusController::_shelfIdsHoldingTags(const QStringList& tagIds) const {
    const QSet<QString> wanted(tagIds.begin(), tagIds.end());
    QStringList out;
    for (const ShelfVo& shelf : _state.shelves()) {
        if (!shelf.id || shelf.id->isEmpty() || !shelf.tagList)
            continue;
        for (const JsonObject& tag : *shelf.tagList) {
            const JsonValue* id = tag.find(u"id");
            const QString* text = id ? id->asString() : nullptr;
            if (text && wanted.contains(text->trimmed())) {
                out.append(*shelf.id);
                break;
            }
        }
    }
    return out;
}
