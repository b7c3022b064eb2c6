#include "pages/desktop/machine_status/views/desktop_machine_detail_flyout.h"

#include "components/common/machine_status/machine_status_global_query_matcher.h"
#include "components/common/machine_status/machine_status_task_process_resolver.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/machine_status/views/desktop_machine_task_actions.h"
#include "pages/desktop/machine_status/views/desktop_machine_task_strip.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor machineDetailSlate(0x5D, 0x69, 0x7A);

QLabel* machineDetailPill(const QString& text, const QColor& colour, QWidget* parent) {
    auto* pill = new QLabel(text, parent);
    pill->setObjectName(QStringLiteral("machineDetailPill"));
    pill->setStyleSheet(
        QStringLiteral("color:%1;background:rgba(%2,%3,%4,26);border-radius:8px;padding:1px 8px;"
                       "font-size:11px;")
            .arg(colour.name())
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue()));
    return pill;
}

}  // namespace

QString DesktopMachineDetailRules::title(const MachineVo& machine) {
    if (machine.name && !machine.name->isEmpty())
        return *machine.name;
    if (machine.id && !machine.id->isEmpty())
        return *machine.id;
    return QStringLiteral("未编码设备");
}

std::vector<std::pair<QString, QColor>> DesktopMachineDetailRules::summaryPills(
    const MachineStatusTaskStats& stats) {
    std::vector<std::pair<QString, QColor>> pills{
        {QString::number(stats.total) + QStringLiteral(" 个当前工单"), machineDetailSlate}};
    if (stats.overdue > 0)
        pills.emplace_back(QString::number(stats.overdue) + QStringLiteral(" 已超时"),
                           DesktopMachineTaskStripRules::riskColor(MachineStatusTaskRisk::overdue));
    if (stats.soonDue > 0)
        pills.emplace_back(QString::number(stats.soonDue) + QStringLiteral(" 即将超时"),
                           DesktopMachineTaskStripRules::riskColor(MachineStatusTaskRisk::soonDue));
    return pills;
}

QString DesktopMachineDetailRules::rowTitle(const MachineStatusTaskSummary& summary,
                                            const std::optional<MachineStatusAssignableProcess>& process) {
    const QString nodeName = summary.nodeNameText == u"-" ? QString() : summary.nodeNameText;
    std::optional<QString> processName;
    if (process) {
        const QString name =
            (summary.task.groupNo ? process->processName() : process->process.processName.value_or(QString()))
                .trimmed();
        if (!name.isEmpty() && name != summary.nodeNameText)
            processName = name;
    }
    QStringList parts;
    for (const std::optional<QString>& part :
         {std::optional<QString>(nodeName),
          summary.task.stockNode ? summary.task.stockNode->partName : std::optional<QString>(),
          processName}) {
        const QString text = part.value_or(QString()).trimmed();
        if (!text.isEmpty() && !parts.contains(text))
            parts << text;
    }
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(" · "));
}

DesktopMachineDetailFlyout::DesktopMachineDetailFlyout(const MachineVo& machine,
                                                       const MachineTaskLoadVo& load,
                                                       DesktopMachineDetailContext context, QWidget* parent)
    : QWidget(parent), _context(std::move(context)) {
    setObjectName(QStringLiteral("desktopMachineDetailFlyout"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#desktopMachineDetailFlyout{background:white;border:1px solid #E5E7EB;"
                       "border-radius:10px;}"));
    setFixedWidth(420);
    _summaries = MachineStatusTaskSummaryBuilder::build(load.tasks, _context.now);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto* title = new QLabel(DesktopMachineDetailRules::title(machine), this);
    title->setObjectName(QStringLiteral("machineDetailTitle"));
    title->setStyleSheet(QStringLiteral("font-size:15px;font-weight:700;color:#111827;"));
    column->addWidget(title);

    auto* info = new QGridLayout;
    info->setHorizontalSpacing(10);
    info->setVerticalSpacing(4);
    const auto status = [this](const QString& type, const std::optional<QString>& value) -> QString {
        if (!value || value->isEmpty() || !_context.statusEntry)
            return QString();
        return _context.statusEntry(type, *value).first;
    };
    const QString typeName = machine.machineTypeId && _context.machineTypeName
                                 ? _context.machineTypeName(*machine.machineTypeId)
                                 : QString();
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("设备类型"), typeName},
        {QStringLiteral("设备编码"), machine.name.value_or(QString())},
        {QStringLiteral("生产状态"),
         status(QStringLiteral("machine_production_status"), machine.productionStatus)},
        {QStringLiteral("设备状态"), status(QStringLiteral("machine_health_status"), machine.healthStatus)},
    };
    int r = 0;
    for (const auto& row : rows) {
        auto* label = new QLabel(row.first, this);
        label->setFixedWidth(60);
        label->setStyleSheet(QStringLiteral("color:#6B7280;font-size:12px;"));
        auto* value = new QLabel(row.second.isEmpty() ? QStringLiteral("-") : row.second, this);
        value->setObjectName(QStringLiteral("machineDetailInfo-") + row.first);
        value->setStyleSheet(QStringLiteral("color:#111827;font-size:12px;"));
        info->addWidget(label, r, 0);
        info->addWidget(value, r, 1);
        ++r;
    }
    column->addLayout(info);

    auto* pills = new QHBoxLayout;
    pills->setSpacing(6);
    for (const auto& [text, colour] :
         DesktopMachineDetailRules::summaryPills(MachineStatusTaskSummaryBuilder::statsOf(_summaries)))
        pills->addWidget(machineDetailPill(text, colour, this));
    pills->addStretch(1);
    column->addLayout(pills);

    if (_summaries.empty()) {
        auto* empty = new QLabel(QStringLiteral("暂无当前工单"), this);
        empty->setObjectName(QStringLiteral("machineDetailEmpty"));
        empty->setStyleSheet(QStringLiteral("color:#9CA3AF;"));
        column->addWidget(empty);
        return;
    }
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("machineDetailTaskList"));
    auto* rows2 = new QVBoxLayout(list);
    rows2->setContentsMargins(0, 0, 0, 0);
    rows2->setSpacing(0);
    const QString machineId = machine.id.value_or(QString());
    for (std::size_t i = 0; i < _summaries.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(list);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background:#EEF0F3;"));
            rows2->addWidget(divider);
        }
        rows2->addWidget(taskRow(_summaries[i], machineId, list));
    }
    auto* scroll = new QScrollArea(this);
    scroll->setStyleSheet(QStringLiteral("QScrollArea,#machineDetailTaskList{background:transparent;}"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->setFixedHeight(std::min(list->sizeHint().height() + 2, 320));
    column->addWidget(scroll);
}

QWidget* DesktopMachineDetailFlyout::taskRow(const MachineStatusTaskSummary& summary,
                                             const QString& machineId, QWidget* parent) {
    using R = DesktopMachineTaskStripRules;
    const TaskVo& task = summary.task;
    const std::optional<MachineStatusAssignableProcess> process =
        machineId.isEmpty() ? std::nullopt
                            : MachineStatusTaskProcessResolver::currentForMachine(task, machineId);
    const bool pending = process && task.id &&
                         _context.pendingProcessKeys.contains(
                             MachineStatusTaskProcessResolver::keyOf(*task.id, process->processIndex));
    const QString key = MachineStatusGlobalQueryMatcher::taskKeyOf(task);
    const bool matched = !key.isEmpty() && _context.matchedTaskKeys.contains(key);

    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("machineDetailTaskRow"));
    row->setProperty("matched", matched);
    row->setProperty("pending", pending);
    row->setStyleSheet(
        matched ? QStringLiteral("#machineDetailTaskRow{border:1px solid #4D8DFF;border-radius:6px;}")
                : QString());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 6, 4, 6);
    line->setSpacing(8);
    auto* dot = new QLabel(row);
    dot->setObjectName(QStringLiteral("taskRiskDot"));
    const int size = matched ? 12 : 9;
    dot->setFixedSize(size, size);
    dot->setStyleSheet(
        QStringLiteral("background:%1;border:%2;border-radius:%3px;")
            .arg(R::riskColor(summary.risk).name(),
                 matched ? QStringLiteral("2px solid #4D8DFF") : QStringLiteral("1px solid rgba(0,0,0,40)"))
            .arg(size / 2));
    line->addWidget(dot, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(4);
    if (task.stockNode)
        first->addWidget(
            machineStatusNodeHeader(task.stockNode->type ? task.stockNode->type : task.nodeType, 0.68, row));
    auto* title = new QLabel(DesktopMachineDetailRules::rowTitle(summary, process), row);
    title->setObjectName(QStringLiteral("machineDetailTaskTitle"));
    title->setStyleSheet(QStringLiteral("font-weight:600;color:#111827;font-size:12px;"));
    first->addWidget(title, 1);
    texts->addLayout(first);
    QString item = task.belongItemId && _context.itemName ? _context.itemName(*task.belongItemId) : QString();
    auto* second = new QLabel(
        (item.isEmpty() ? QStringLiteral("-") : item) + QStringLiteral("    数量 ") + summary.amountText,
        row);
    second->setStyleSheet(QStringLiteral("color:#374151;font-size:11px;"));
    texts->addWidget(second);
    auto* time = new QLabel(row);
    time->setObjectName(QStringLiteral("machineDetailTimeLine"));
    time->setText(QStringLiteral("<span style='color:#6B7280'>已耗时 %1&nbsp;&nbsp;%2 </span>"
                                 "<span style='color:%3'>%4</span>")
                      .arg(summary.elapsedText.toHtmlEscaped(), summary.remainingLabel.toHtmlEscaped(),
                           R::remainingColor(summary).name(), summary.remainingText.toHtmlEscaped()));
    time->setStyleSheet(QStringLiteral("font-size:11px;"));
    texts->addWidget(time);
    line->addLayout(texts, 1);

    auto* reassign = new QPushButton(pending ? QStringLiteral("待改派") : QStringLiteral("改派"), row);
    reassign->setObjectName(QStringLiteral("machineDetailReassign"));
    reassign->setFlat(true);
    reassign->setEnabled(!pending && process.has_value());
    if (process) {
        connect(reassign, &QPushButton::clicked, this, [reassign = _context.reassign, p = *process] {
            if (reassign)
                reassign(p);
        });
    }
    line->addWidget(reassign, 0, Qt::AlignTop);
    auto* actions = new DesktopMachineTaskActions(task, _context.boardContext, _context.changed, true,
                                                  _context.hasResource, row);
    actions->setBeforeDialog(_context.dismiss);
    line->addWidget(actions, 0, Qt::AlignTop);
    if (pending) {
        auto* faint = new QGraphicsOpacityEffect(row);
        faint->setOpacity(0.45);
        row->setGraphicsEffect(faint);
    }
    return row;
}
