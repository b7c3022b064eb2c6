#include "pages/desktop/machine_status/machine_status_page_logic.h"

#include "components/common/machine_status/machine_status_canvas_math.h"
#include "model/sys/common_message.h"

#include <QHash>
#include <algorithm>
#include <cmath>

bool machineStatusFactoryAreaLess(const FactoryAreaVo& a, const FactoryAreaVo& b) {
    if (a.orderby && b.orderby && *a.orderby != *b.orderby)
        return *a.orderby < *b.orderby;
    if (a.orderby.has_value() != b.orderby.has_value())
        return a.orderby.has_value();
    const QString an = a.name.value_or(QString()), bn = b.name.value_or(QString());
    if (an != bn)
        return an < bn;  // code-unit order
    return a.id.value_or(QString()) < b.id.value_or(QString());
}

std::vector<FactoryAreaVo> machineStatusSortedFactoryAreas(std::vector<FactoryAreaVo> areas) {
    std::stable_sort(areas.begin(), areas.end(), machineStatusFactoryAreaLess);
    return areas;
}

QString machineStatusAreaLabel(const FactoryAreaVo& area) {
    if (area.name && !area.name->isEmpty())
        return *area.name;
    if (area.id && !area.id->isEmpty())
        return *area.id;
    return QStringLiteral("未命名厂区");
}

std::optional<QString> machineStatusShelfLayoutGroupIdFromSaveResult(const CommonMessage& reply) {
    if (reply.result.isObject()) {
        const QString id = TagReconciliationJson::text(reply.result[u"id"]).trimmed();
        if (!id.isEmpty())
            return id;
    }
    const QString text = reply.resultText.value_or(QString()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

int machineStatusShelfLayoutGroupIndex(const std::vector<ShelfLayoutGroupVo>& groups,
                                       const ShelfLayoutGroupVo* group) {
    const QString id = group ? group->id.value_or(QString()).trimmed() : QString();
    if (!id.isEmpty()) {
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].id.value_or(QString()).trimmed() == id)
                return static_cast<int>(i);
        }
    }
    return static_cast<int>(groups.size());
}

DesktopMachineBlockMetrics DesktopMachineBlockMetrics::of(QSizeF room) {
    const double h = room.height() > 0 && std::isfinite(room.height()) ? room.height() : 112;
    const double w = room.width() > 0 && std::isfinite(room.width()) ? room.width() : 210;
    DesktopMachineBlockMetrics m;
    const bool tall = h > 1.12 * w;
    if (h < 92 || w < 146) {
        m.size = DesktopMachineBlockSize::compact;
        m.padding = 6;
        m.dotsTop = h - 26;
        m.nameFontSize = 11;
    } else if (h >= 104) {
        m.size = DesktopMachineBlockSize::spacious;
        m.dotsTop = tall ? 86 : 88;
        m.showsPills = true;
    } else {
        m.dotsTop = tall ? 66 : 64;
    }
    return m;
}

QString MachineHealthStatus::classOf(const std::optional<QString>& status) {
    const QString s = status.value_or(QString());
    if (s == u"warning")
        return QStringLiteral("sts-origin");
    if (s == u"abnormal" || s == u"fault")
        return QStringLiteral("sts-danger");
    if (s == u"maintaining")
        return QStringLiteral("sts-blue");
    return QStringLiteral("sts-success");
}

QColor MachineHealthStatus::classColor(const QString& stsClass) {
    if (stsClass == u"sts-blue")
        return QColor(0x37, 0x80, 0xF4);
    if (stsClass == u"sts-origin")
        return QColor(0xFF, 0x85, 0x07);
    if (stsClass == u"sts-danger")
        return QColor(0xE8, 0x4D, 0x37);
    return QColor(0x2E, 0xB4, 0x9B);
}

QColor MachineHealthStatus::colorOf(const std::optional<QString>& status) {
    return classColor(classOf(status));
}

QString desktopMachineBlockFallbackTitle(const MachineVo& machine) {
    if (machine.name && !machine.name->isEmpty())
        return *machine.name;
    if (machine.id && !machine.id->isEmpty())
        return *machine.id;
    return QStringLiteral("未命名设备");
}

QString desktopMachineBlockSubtitle(const MachineVo& machine) {
    for (const std::optional<QString>* v : {&machine.name, &machine.id, &machine.modelNumber}) {
        if (*v && !(*v)->isEmpty())
            return **v;
    }
    return QStringLiteral("-");
}

QString machineStatusZoomText(double scale) {
    const double x = scale * 100;
    const double n = std::round(x);
    if (std::abs(x - n) < 0.05)
        return QString::number(static_cast<qint64>(n));
    return QString::number(x, 'f', 1);
}

std::optional<double> machineStatusParseZoomText(const QString& text) {
    QString cleaned = text;
    cleaned.remove(u'%');
    cleaned = cleaned.trimmed();
    bool ok = false;
    const double v = cleaned.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return std::nullopt;
    return v / 100;
}

std::optional<MachineStatusCanvasView> machineStatusZoomAboutCentre(const MachineStatusCanvasView& current,
                                                                    double requested, QSizeF canvas,
                                                                    QSizeF viewport) {
    if (!std::isfinite(requested) || requested <= 0 || !std::isfinite(current.scale) || current.scale <= 0)
        return std::nullopt;
    const double target =
        std::clamp(requested, MachineStatusCanvasMath::minimumScaleForViewport(canvas, viewport), 3.0);
    if (std::abs(current.scale - target) <= 0.0001)
        return std::nullopt;
    const QPointF centre(viewport.width() / 2, viewport.height() / 2);
    const QPointF focal = (centre - current.offset) / current.scale;
    return MachineStatusCanvasView{target, centre - focal * target};
}

std::vector<DesktopMachineBoardControl> desktopMachineBoardControls(
    const MachineStatusBoardState& s, const DesktopMachineBoardToolbarFlags& f) {
    using C = DesktopMachineBoardControl;
    std::vector<C> out;
    const QString shelfText = s.showShelfLayer() ? QStringLiteral("隐藏库位") : QStringLiteral("显示库位");
    if (!s.isEditing()) {
        const bool machine = s.selectedMachine() != nullptr;
        QString reconciliationText = QStringLiteral("标签核对");
        if (s.isReconciliationMode())
            reconciliationText = QStringLiteral("退出标签核对");
        else if (s.reconciliationTask() && s.reconciliationTask()->status == u"RUNNING")
            reconciliationText = QStringLiteral("标签核对中");
        const auto panel = s.auxiliaryPanel();
        out = {
            C{u"machine-status-edit-layout-button"_qs, u"编辑布局"_qs, true,
              f.boardRead && f.layoutWrite && !s.isReconciliationMode()},
            C{u"machine-status-event-button"_qs, u"登记设备事件"_qs, true, machine && f.eventWrite},
            C{u"machine-status-event-list-button"_qs, u"设备事件查询"_qs, true,
              f.eventRead && s.currentFactoryArea().has_value()},
            C{u"machine-status-tag-reconciliation-button"_qs, reconciliationText,
              f.reconciliationUsable && !f.immersive, f.boardRead && !s.isLoadingReconciliation()},
            C{u"machine-status-shelf-layer-button"_qs, shelfText, true, f.boardRead},
            C{u"machine-status-unassigned-tasks-button"_qs,
              panel == MachineStatusAuxiliaryPanel::unassignedTasks ? u"隐藏待派工"_qs : u"显示待派工"_qs,
              true, f.boardRead && f.taskRead},
            C{u"machine-status-unassigned-tags-button"_qs,
              panel == MachineStatusAuxiliaryPanel::unassignedShelfTags ? u"隐藏未知位置标签"_qs
                                                                        : u"显示未知位置标签"_qs,
              true, f.boardRead},
            C{u"machine-status-refresh-button"_qs, u"刷新"_qs, true,
              f.boardRead && !s.isLoading() && !s.isSaving()},
            C{u"machine-status-global-query-input"_qs, QString(), f.boardRead, true},
        };
    } else {
        const MachineVo* machine = s.selectedMachine();
        const bool typed = machine && machine->machineTypeId && !machine->machineTypeId->isEmpty();
        const bool shelf = s.selectedShelf() != nullptr;
        const bool group = s.selectedShelfLayoutGroup() != nullptr;
        const bool region = s.selectedAreaRegion() != nullptr;
        out = {
            C{u"machine-status-save-layout-button"_qs, u"保存布局"_qs, true, !s.isSaving()},
            C{u"machine-status-exit-edit-button"_qs, u"退出编辑"_qs, true, !s.isSaving()},
            C{u"machine-command-add"_qs, u"添加设备"_qs, true, true},
            C{u"machine-command-edit"_qs, u"编辑设备"_qs, true, machine != nullptr},
            C{u"machine-command-disable"_qs, u"禁用设备"_qs, true, machine != nullptr},
            C{u"machine-command-add-type"_qs, u"添加类型"_qs, true, true},
            C{u"machine-command-edit-type"_qs, u"编辑类型"_qs, true, typed},
            C{u"shelf-command-add"_qs, u"添加库位"_qs, true, true},
            C{u"shelf-command-edit"_qs, u"编辑库位"_qs, true, shelf},
            C{u"shelf-command-disable"_qs, u"禁用库位"_qs, true, shelf},
            C{u"shelf-command-layer"_qs, shelfText, true, true},
            C{u"shelf-group-command-add"_qs, u"添加库位组"_qs, true, true},
            C{u"shelf-group-command-edit"_qs, u"编辑库位组"_qs, true, group},
            C{u"shelf-group-command-disable"_qs, u"禁用库位组"_qs, true, group},
            C{u"region-command-add"_qs, u"添加区域"_qs, true, true},
            C{u"region-command-edit"_qs, u"编辑区域"_qs, true, region},
            C{u"region-command-delete"_qs, u"删除区域"_qs, true, region},
            C{u"canvas-settings-menu"_qs, u"画布设置"_qs, true, true},
        };
    }
    out.push_back(C{u"machine-status-schedule-button"_qs,
                    f.schedulePanelShown ? u"隐藏排程面板"_qs : u"查看排程面板"_qs, f.scheduleToggle, true});
    out.push_back(C{u"machine-status-canvas-zoom-input"_qs, QString(), !s.isEditing(), true});
    out.push_back(C{u"machine-status-fullscreen-button"_qs, f.immersive ? u"退出全屏"_qs : u"全屏"_qs,
                    !s.isEditing(), true});
    return out;
}
