#include "components/common/workbenches/dispatch_resource_warning.h"

#include "components/common/workbenches/dispatch_warning_scope.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "model/biz/task_vo.h"
#include "services/dispatch/dispatch_warning_controller.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace dispatch_warning {

namespace {

const QColor kDispatchWarningGrey(0x80, 0x86, 0x8F);
const QColor kDispatchWarningRed(0xE5, 0x39, 0x35);
constexpr int kDispatchWarningIcon = 12;
constexpr int kDispatchWarningGap = 4;
constexpr int kDispatchWarningLineHeight = 14;

QString dispatchWarningCoverageText(const std::optional<QString>& coverage) {
    if (coverage == QStringLiteral("complete"))
        return QStringLiteral("完整覆盖");
    if (coverage == QStringLiteral("partial"))
        return QStringLiteral("部分覆盖");
    return QStringLiteral("不可用");
}

QString dispatchWarningBasisText(const std::optional<QString>& basis) {
    if (basis == QStringLiteral("CURRENT_HEALTH"))
        return QStringLiteral("当前状态");
    if (basis == QStringLiteral("DERIVED_PROJECTION"))
        return QStringLiteral("本次预计时段");
    return QStringLiteral("原派工时段");
}

bool dispatchWarningBlank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}

}  // namespace

int rank(const std::optional<QString>& certainty) {
    if (certainty == QStringLiteral("confirmed"))
        return 0;
    if (certainty == QStringLiteral("possible"))
        return 1;
    return 2;
}

QString issueStatus(const DispatchResourceIssueVo& issue) {
    const bool confirmed = issue.certainty == QStringLiteral("confirmed");
    const bool possible = issue.certainty == QStringLiteral("possible");
    if (issue.certainty == QStringLiteral("unknown"))
        return QStringLiteral("待核实");
    const QString code = issue.code.value_or(QString());
    if (code == QStringLiteral("machine_fault"))
        return QStringLiteral("故障");
    if (code == QStringLiteral("resource_disabled"))
        return QStringLiteral("停用");
    if (code == QStringLiteral("machine_abnormal"))
        return QStringLiteral("异常");
    if (code == QStringLiteral("machine_maintaining") || code == QStringLiteral("maintenance"))
        return confirmed ? QStringLiteral("维护") : QStringLiteral("可能影响");
    if (code == QStringLiteral("machine_warning"))
        return QStringLiteral("预警");
    if (code == QStringLiteral("leave"))
        return confirmed ? QStringLiteral("请假") : QStringLiteral("可能影响");
    if (code == QStringLiteral("downtime"))
        return confirmed ? QStringLiteral("停机") : QStringLiteral("可能影响");
    return possible ? QStringLiteral("可能影响") : QStringLiteral("待核实");
}

bool hidden(const TaskVo& task, const std::optional<DispatchTaskResourceWarningVo>& warning) {
    const bool hasProcesses = task.processList && !task.processList->empty();
    if (hasProcesses)
        return false;
    if (!warning)
        return true;
    const bool resources = warning->resources && !warning->resources->empty();
    const bool issues = warning->issues && !warning->issues->empty();
    return !resources && !issues;
}

DispatchAssignmentLine line(const TaskVo& task, const std::optional<DispatchTaskResourceWarningVo>& warning,
                            const QString& kind) {
    DispatchAssignmentLine out;
    out.kind = kind;
    const bool employee = kind == QStringLiteral("EMPLOYEE");
    const std::optional<QString>& assigned = employee ? task.assignedEmployeId : task.assignedMachineId;
    const int assignedCount = assigned && !assigned->isEmpty() ? 1 : 0;
    std::vector<const DispatchResourceWarningVo*> resources;
    if (warning && warning->resources) {
        for (const DispatchResourceWarningVo& r : *warning->resources) {
            if (r.kind == kind)
                resources.push_back(&r);
        }
    }
    const int count = std::max<int>(assignedCount, int(resources.size()));
    if (count >= 2)
        out.label = QString::number(count) + (employee ? QStringLiteral("人") : QStringLiteral("台"));
    else if (resources.size() == 1)
        out.label = dispatchWarningBlank(resources.front()->name) ? QStringLiteral("名称待核实")
                                                                  : *resources.front()->name;
    else
        out.label = count == 1 ? QStringLiteral("已指派") : QStringLiteral("未指派");

    if (!warning) {
        out.status = QStringLiteral("待核实");
        out.certainty = QStringLiteral("unknown");
        return out;
    }
    if (!warning->active.value_or(false))
        return out;
    std::vector<DispatchResourceIssueVo> issues;
    if (warning->issues)
        issues = *warning->issues;
    for (const DispatchResourceWarningVo* r : resources) {
        if (r->issues)
            issues.insert(issues.end(), r->issues->begin(), r->issues->end());
    }
    std::stable_sort(issues.begin(), issues.end(),
                     [](const auto& a, const auto& b) { return rank(a.certainty) < rank(b.certainty); });
    if (!issues.empty()) {
        out.status = issueStatus(issues.front());
        out.certainty = issues.front().certainty;
        return out;
    }
    const bool incomplete = std::any_of(resources.begin(), resources.end(), [](const auto* r) {
        return r->calendarCoverage != QStringLiteral("complete");
    });
    if (incomplete) {
        out.status = QStringLiteral("待核实");
        out.certainty = QStringLiteral("unknown");
    }
    return out;
}

int maxWidth(bool anyStatus, bool mobile) {
    if (mobile)
        return anyStatus ? 256 : 176;
    return anyStatus ? 144 : 96;
}

std::vector<DispatchWarningDetailLine> details(const std::optional<DispatchTaskResourceWarningVo>& warning) {
    std::vector<DispatchWarningDetailLine> out;
    out.push_back({QStringLiteral("依据已保存的原派工安排；修改草稿不在本次检查内。")});
    if (!warning) {
        out.push_back({QStringLiteral("资源读取不可用或尚未检查，请刷新派工列表后核实。")});
        return out;
    }
    out.push_back({QStringLiteral("原派工时段：") + warning->originalStart.value_or(QStringLiteral("开始未知")) +
                   QStringLiteral(" — ") + warning->originalPlanEnd.value_or(QStringLiteral("结束未知")) +
                   QStringLiteral("（北京时间）")});
    if (warning->issues) {
        for (const DispatchResourceIssueVo& issue : *warning->issues)
            out.push_back({dispatchIssueText(issue)});
    }
    if (warning->resources) {
        for (const DispatchResourceWarningVo& r : *warning->resources) {
            const QString head = r.kind == QStringLiteral("MACHINE") ? QStringLiteral("设备") : QStringLiteral("员工");
            out.push_back({head + QStringLiteral(" · ") + r.name.value_or(QStringLiteral("名称不可用")), true});
            if (r.issues && r.issues->empty() && r.calendarCoverage == QStringLiteral("complete"))
                out.push_back({QStringLiteral("本次检查范围内未发现提示。")});
            if (r.healthReadAt)
                out.push_back({QStringLiteral("当前健康读取：") + *r.healthReadAt});
            out.push_back({QStringLiteral("实际日历检查：") + r.checkedStart.value_or(QStringLiteral("未知")) +
                           QStringLiteral(" — ") + r.checkedEnd.value_or(QStringLiteral("未知")) +
                           QStringLiteral(" · ") + dispatchWarningCoverageText(r.calendarCoverage)});
            if (!r.issues)
                continue;
            for (const DispatchResourceIssueVo& issue : *r.issues) {
                QString text =
                    dispatchIssueText(issue) + QStringLiteral(" · ") + dispatchWarningBasisText(issue.timeBasis);
                if (issue.intervalStart || issue.intervalEnd)
                    text += QLatin1Char('\n') + issue.intervalStart.value_or(QStringLiteral("开始未知")) +
                            QStringLiteral(" — ") + issue.intervalEnd.value_or(QStringLiteral("结束／恢复未知"));
                out.push_back({text});
            }
        }
    }
    out.push_back({QStringLiteral("当前状态不代表整个未来时段；可按原权限入口查看设备／日历，或修改、重新指派。")});
    return out;
}

QString accessibleText(const DispatchAssignmentLine& line) {
    QString text = (line.kind == QStringLiteral("MACHINE") ? QStringLiteral("设备") : QStringLiteral("员工")) +
                   QLatin1Char(' ') + line.label;
    if (line.status)
        text += QStringLiteral("，") + *line.status;
    return text;
}

}  // namespace dispatch_warning

QString dispatchIssueText(const DispatchResourceIssueVo& issue) {
    static const std::pair<const char*, const char*> table[] = {
        {"resource_disabled", "资源停用"},
        {"machine_fault", "当前故障"},
        {"machine_abnormal", "当前异常"},
        {"machine_maintaining", "当前维护"},
        {"machine_warning", "设备预警"},
        {"recovery_unknown", "恢复时间未知"},
        {"leave", "请假时段"},
        {"downtime", "停机时段"},
        {"maintenance", "维护时段"},
        {"current_source_unknown", "当前来源待核实"},
        {"current_status_unknown", "当前状态待核实"},
        {"health_unknown", "健康状态待核实"},
        {"calendar_unknown", "日历待核实"},
        {"time_unknown", "原派工时间待核实"},
        {"time_not_fully_checked", "时段未完整检查"},
        {"lifecycle_unknown", "派工状态待核实"},
        {"assignment_coverage_unknown", "指派未完整检查"},
    };
    QString text = QStringLiteral("资源情况待核实");
    const QString code = issue.code.value_or(QString());
    for (const auto& [key, label] : table) {
        if (code == QLatin1String(key)) {
            text = QString::fromUtf8(label);
            break;
        }
    }
    if (issue.certainty == QStringLiteral("possible"))
        text += QStringLiteral(" · 可能影响");
    return text;
}

// ---- DispatchResourceWarning ------------------------------------------------------------

namespace {

QFont dispatchWarningFont() {
    QFont font;
    font.setPixelSize(10);
    return font;
}

int dispatchWarningLineWidth(const DispatchAssignmentLine& line, const QFontMetrics& metrics) {
    using namespace dispatch_warning;
    int width = kDispatchWarningIcon + kDispatchWarningGap + metrics.horizontalAdvance(line.label);
    if (line.status)
        width += 6 + kDispatchWarningIcon + 2 + metrics.horizontalAdvance(*line.status);
    return width;
}

void dispatchWarningPaintKind(QPainter& p, const QRectF& box, bool machine, const QColor& color) {
    p.setPen(QPen(color, 1.2));
    p.setBrush(Qt::NoBrush);
    if (machine) {
        p.drawRoundedRect(box.adjusted(1, 2, -1, -2), 1.5, 1.5);
        p.drawLine(QPointF(box.left() + 3, box.center().y()), QPointF(box.right() - 3, box.center().y()));
    } else {
        p.drawEllipse(QRectF(box.center().x() - 2.5, box.top() + 1, 5, 5));
        QPainterPath body;
        body.moveTo(box.left() + 1.5, box.bottom() - 1);
        body.quadTo(box.center().x(), box.top() + 4, box.right() - 1.5, box.bottom() - 1);
        p.drawPath(body);
    }
}

void dispatchWarningPaintMark(QPainter& p, const QRectF& box, bool error, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const QRectF circle = box.adjusted(1, 1, -1, -1);
    p.drawEllipse(circle);
    p.setPen(Qt::white);
    QFont f = dispatchWarningFont();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.drawText(circle, Qt::AlignCenter, error ? QStringLiteral("!") : QStringLiteral("i"));
}

}  // namespace

DispatchResourceWarning::DispatchResourceWarning(const TaskVo& task, bool mobile, QWidget* parent)
    : QPushButton(parent), _task(std::make_unique<TaskVo>(task)), _mobile(mobile) {
    setObjectName(QStringLiteral("dispatch-assignment-summary"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "#dispatch-assignment-summary{border:none;border-radius:4px;background:transparent;padding:0;}"
        "#dispatch-assignment-summary:hover{background:#EEF3FB;}"));
    connect(this, &QPushButton::clicked, this, &DispatchResourceWarning::openDetails);
    bindController();
    rebuild();
}

DispatchResourceWarning::~DispatchResourceWarning() = default;

std::optional<DispatchTaskResourceWarningVo> DispatchResourceWarning::warning() const {
    return _controller ? _controller->result(*_task) : std::nullopt;
}

void DispatchResourceWarning::bindController() {
    if (_bound)
        return;
    DispatchWarningController* controller = DispatchWarningScope::maybeOf(this);
    if (!controller)
        return;
    _bound = true;
    _controller = controller;
    connect(controller, &DispatchWarningController::changed, this, &DispatchResourceWarning::rebuild);
}

void DispatchResourceWarning::showEvent(QShowEvent* event) {
    QPushButton::showEvent(event);
    if (!_bound) {
        bindController();
        rebuild();
    }
}

void DispatchResourceWarning::rebuild() {
    const std::optional<DispatchTaskResourceWarningVo> w = warning();
    _lines.clear();
    if (dispatch_warning::hidden(*_task, w)) {
        setVisible(false);
        return;
    }
    _lines.push_back(dispatch_warning::line(*_task, w, QStringLiteral("EMPLOYEE")));
    _lines.push_back(dispatch_warning::line(*_task, w, QStringLiteral("MACHINE")));
    const QFontMetrics metrics(dispatchWarningFont());
    bool anyStatus = false;
    int natural = 0;
    QStringList accessible;
    for (const DispatchAssignmentLine& l : _lines) {
        anyStatus = anyStatus || l.status.has_value();
        natural = std::max(natural, dispatchWarningLineWidth(l, metrics));
        accessible << dispatch_warning::accessibleText(l);
    }
    // The lines' natural width, rounded up and capped, plus the 4-wide margins.
    const int width = std::min(natural + 1, dispatch_warning::maxWidth(anyStatus, _mobile)) + 8;
    setFixedSize(width, std::max(_mobile ? 44 : 0, 2 * dispatch_warning::kDispatchWarningLineHeight + 6));
    setAccessibleName(accessible.join(QLatin1Char('\n')));
    setToolTip(QString());
    setVisible(true);
    update();
}

void DispatchResourceWarning::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    using namespace dispatch_warning;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = dispatchWarningFont();
    const QFontMetrics metrics(font);
    // Lines run from 4 to the right margin of 4.
    const int contentWidth = width() - 4;
    qreal y = (height() - 2 * kDispatchWarningLineHeight) / 2.0;
    for (const DispatchAssignmentLine& l : _lines) {
        qreal x = 4;
        const bool machine = l.kind == QStringLiteral("MACHINE");
        dispatchWarningPaintKind(p, QRectF(x, y + 1, kDispatchWarningIcon, kDispatchWarningIcon), machine,
                                 kDispatchWarningGrey);
        x += kDispatchWarningIcon + kDispatchWarningGap;
        const bool confirmed = l.certainty == QStringLiteral("confirmed");
        const int statusWidth = l.status ? metrics.horizontalAdvance(*l.status) : 0;
        // The label gives way to the status; it is cut first.
        const int statusArea = l.status ? std::min<int>(contentWidth - int(x) - 6, statusWidth + 14) : 0;
        const int labelRoom = std::max(0, contentWidth - int(x) - (l.status ? statusArea + 6 : 0));
        p.setFont(font);
        p.setPen(kDispatchWarningGrey);
        const QString label = metrics.elidedText(l.label, Qt::ElideRight, labelRoom);
        p.drawText(QRectF(x, y, labelRoom, kDispatchWarningLineHeight), Qt::AlignVCenter | Qt::AlignLeft, label);
        if (l.status && statusArea > 0) {
            qreal sx = x + metrics.horizontalAdvance(label) + 6;
            const QColor color = confirmed ? kDispatchWarningRed : kDispatchWarningGrey;
            if (statusArea >= 24) {
                dispatchWarningPaintMark(p, QRectF(sx, y + 1, kDispatchWarningIcon, kDispatchWarningIcon), confirmed,
                                         color);
                sx += kDispatchWarningIcon + 2;
            }
            p.setFont(font);
            p.setPen(color);
            p.drawText(QRectF(sx, y, contentWidth - sx, kDispatchWarningLineHeight),
                       Qt::AlignVCenter | Qt::AlignLeft,
                       metrics.elidedText(*l.status, Qt::ElideRight, int(contentWidth - sx)));
        }
        y += kDispatchWarningLineHeight;
    }
}

QWidget* DispatchResourceWarning::buildDetails(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("dispatch-warning-details"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel(QStringLiteral("员工与设备"), box);
    title->setObjectName(QStringLiteral("dispatch-warning-details-title"));
    title->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    column->addWidget(title);
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    const auto fill = [self = QPointer<DispatchResourceWarning>(this), body, lines] {
        while (QLayoutItem* item = lines->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const std::optional<DispatchTaskResourceWarningVo> shown = self ? self->warning() : std::nullopt;
        for (const DispatchWarningDetailLine& l : dispatch_warning::details(shown)) {
            auto* label = new QLabel(l.text, body);
            label->setObjectName(QStringLiteral("dispatch-warning-detail-line"));
            label->setWordWrap(true);
            if (l.head)
                label->setStyleSheet(QStringLiteral("font-weight:bold;margin-top:6px;"));
            lines->addWidget(label);
        }
        lines->addStretch(1);
    };
    fill();
    if (_controller)
        connect(_controller, &DispatchWarningController::changed, body, fill);
    auto* close = new QPushButton(QStringLiteral("关闭"), box);
    close->setObjectName(QStringLiteral("dispatch-warning-details-close"));
    connect(close, &QPushButton::clicked, box, [box] { closeNearestDialog(box); });
    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    footer->addWidget(close);
    column->addLayout(footer);
    box->setMaximumSize(480, 560);
    box->resize(480, 420);
    return box;
}

void DispatchResourceWarning::openDetails() {
    QPointer<DispatchResourceWarning> self(this);
    openWorkspaceBusinessView(this, [self](QWidget* parent) -> QWidget* {
        if (!self)
            return new QWidget(parent);
        return self->buildDetails(parent);
    });
}
