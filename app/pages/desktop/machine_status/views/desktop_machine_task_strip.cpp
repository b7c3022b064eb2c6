#include "pages/desktop/machine_status/views/desktop_machine_task_strip.h"

#include "components/common/machine_status/machine_status_task_process_resolver.h"
#include "components/desktop/product/node/node_factory.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/machine_status/views/desktop_machine_task_actions.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QColor taskStripAmberText(0x9A, 0x67, 0x00);
const QColor taskStripAmber(0xE5, 0xA7, 0x42);

QLabel* taskStripLine(const QString& text, const QString& name, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(style);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(text);
    return label;
}

}  // namespace

QString DesktopMachineTaskStripRules::mimeType() {
    return QStringLiteral("application/x-tarno-machine-task");
}

std::optional<MachineStatusAssignableProcess> DesktopMachineTaskStripRules::processOf(
    DesktopMachineTaskStripMode mode, const DesktopMachineTaskStripEntry& entry) {
    if (entry.process)
        return entry.process;
    if (mode != DesktopMachineTaskStripMode::unassigned && entry.sourceMachineId &&
        !entry.sourceMachineId->isEmpty())
        return MachineStatusTaskProcessResolver::currentForMachine(entry.task, *entry.sourceMachineId);
    return MachineStatusTaskProcessResolver::currentForUnassigned(entry.task);
}

std::vector<DesktopMachineTaskStripResolvedEntry> DesktopMachineTaskStripRules::resolve(
    DesktopMachineTaskStripMode mode, const std::vector<TaskVo>& tasks,
    const std::optional<std::vector<DesktopMachineTaskStripEntry>>& entries) {
    std::vector<DesktopMachineTaskStripEntry> all;
    if (entries) {
        all = *entries;
    } else {
        for (const TaskVo& task : tasks)
            all.push_back({task, std::nullopt, std::nullopt, false, std::nullopt});
    }
    std::vector<DesktopMachineTaskStripResolvedEntry> out;
    for (DesktopMachineTaskStripEntry& entry : all) {
        if (std::optional<MachineStatusAssignableProcess> process = processOf(mode, entry))
            out.push_back({std::move(entry), std::move(*process)});
    }
    return out;
}

std::optional<MachineStatusTaskDragPayload> DesktopMachineTaskStripRules::payloadOf(
    DesktopMachineTaskStripMode mode, const DesktopMachineTaskStripResolvedEntry& resolved) {
    const QString taskId = resolved.entry.task.id.value_or(QString());
    if (taskId.isEmpty())
        return std::nullopt;
    if (mode == DesktopMachineTaskStripMode::unassigned)
        return MachineStatusTaskDragPayload::unassigned(resolved.process, taskId);
    const QString source = resolved.entry.sourceMachineId.value_or(QString());
    if (source.isEmpty())
        return std::nullopt;
    return MachineStatusTaskDragPayload::assigned(resolved.process, source, taskId);
}

QByteArray DesktopMachineTaskStripRules::encode(const MachineStatusTaskDragPayload& payload) {
    JsonObject object;
    object.insert(QStringLiteral("taskId"), JsonValue(payload.taskId));
    object.insert(QStringLiteral("sourceMachineId"),
                  payload.sourceMachineId ? JsonValue(*payload.sourceMachineId) : JsonValue());
    object.insert(QStringLiteral("processIndex"), JsonValue(payload.processIndex));
    object.insert(QStringLiteral("machineTypeId"),
                  payload.machineTypeId ? JsonValue(*payload.machineTypeId) : JsonValue());
    object.insert(QStringLiteral("processName"), JsonValue(payload.processName));
    return JsonWriter::write(JsonValue(std::move(object))).toUtf8();
}

std::optional<MachineStatusTaskDragPayload> DesktopMachineTaskStripRules::decode(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(mimeType()))
        return std::nullopt;
    try {
        const JsonValue json = JsonReader::parse(mime->data(mimeType()));
        const QString* taskId = json[u"taskId"].asString();
        const JsonNumber* index = json[u"processIndex"].asNumber();
        if (!taskId || taskId->isEmpty() || !index)
            return std::nullopt;
        MachineStatusTaskDragPayload payload;
        payload.taskId = *taskId;
        payload.processIndex = index->toInt();
        if (const QString* source = json[u"sourceMachineId"].asString())
            payload.sourceMachineId = *source;
        if (const QString* type = json[u"machineTypeId"].asString())
            payload.machineTypeId = *type;
        if (const QString* name = json[u"processName"].asString())
            payload.processName = *name;
        return payload;
    } catch (const std::exception&) {
        return std::nullopt;  // not one of ours
    }
}

QString DesktopMachineTaskStripRules::cardTitle(const MachineStatusTaskSummary& summary) {
    QStringList parts;
    if (!summary.nodeNameText.isEmpty() && summary.nodeNameText != u"-")
        parts << summary.nodeNameText;
    const QString part =
        summary.task.stockNode ? summary.task.stockNode->partName.value_or(QString()) : QString();
    if (!part.isEmpty())
        parts << part;
    return parts.join(u' ');
}

QColor DesktopMachineTaskStripRules::riskColor(MachineStatusTaskRisk risk) {
    switch (risk) {
        case MachineStatusTaskRisk::overdue:
            return {0xDF, 0x3F, 0x31};
        case MachineStatusTaskRisk::soonDue:
            return {0xEC, 0x98, 0x32};
        case MachineStatusTaskRisk::normal:
            return {0x2E, 0xB4, 0x9B};
        case MachineStatusTaskRisk::finished:
            break;
    }
    return {0xA7, 0xB0, 0xBD};
}

QColor DesktopMachineTaskStripRules::remainingColor(const MachineStatusTaskSummary& summary) {
    return summary.remainingText == u"未指定" ? QColor(0x9A, 0xA4, 0xB2) : riskColor(summary.risk);
}

QString DesktopMachineTaskStripRules::timeLine(const MachineStatusTaskSummary& summary) {
    return QStringLiteral("已耗时 ") + summary.elapsedText + QStringLiteral("  ") + summary.remainingLabel +
           u' ' + summary.remainingText;
}

QString DesktopMachineTaskStripRules::processLine(const MachineStatusAssignableProcess& process) {
    return process.processName() + QStringLiteral(" · 已指派 ") + QString::number(process.assignedCount) +
           u'/' + QString::number(process.requiredCount);
}

QString DesktopMachineTaskStripRules::sourceMachineLine(const MachineStatusAssignableProcess& process,
                                                        const std::optional<QString>& machineName) {
    return process.processName() + QStringLiteral(" · 原设备 ") + machineName.value_or(QStringLiteral("-"));
}

QWidget* machineStatusNodeHeader(const std::optional<QString>& nodeType, double scale, QWidget* parent) {
    const NodeInformation& info = NodeFactory::getInformation(nodeType);
    auto* label = new QLabel(info.label, parent);
    label->setObjectName(QStringLiteral("nodeHeader"));
    const int font = std::max(8, int(std::lround(14 * scale)));
    label->setStyleSheet(
        QStringLiteral("color:%1;background:%2;border-radius:%3px;padding:0 %4px;font-size:%5px;")
            .arg(info.mainColor.name(), info.backgroundColor.name())
            .arg(int(std::lround(6 * scale)))
            .arg(int(std::lround(6 * scale)))
            .arg(font));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

DesktopMachineTaskCard::DesktopMachineTaskCard(const DesktopMachineTaskStripResolvedEntry& resolved,
                                               const DesktopMachineTaskStripContext& context, bool lifted,
                                               QWidget* parent)
    : QWidget(parent), _resolved(resolved), _lifted(lifted) {
    setObjectName(QStringLiteral("machineTaskCard-") + resolved.entry.task.id.value_or(QString()));
    setFixedSize(cardWidth, cardHeight);
    const std::vector<MachineStatusTaskSummary> built =
        MachineStatusTaskSummaryBuilder::build({resolved.entry.task}, context.now);
    if (!built.empty())
        _summary = built.front();
    const TaskVo& task = resolved.entry.task;
    using R = DesktopMachineTaskStripRules;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 6, 6);
    column->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(4);
    if (task.stockNode)
        first->addWidget(
            machineStatusNodeHeader(task.stockNode->type ? task.stockNode->type : task.nodeType, 0.72, this));
    first->addWidget(taskStripLine(R::cardTitle(_summary), QStringLiteral("taskCardTitle"),
                                   QStringLiteral("font-size:12px;font-weight:600;color:#111827;"), this),
                     1);
    auto* dot = new QLabel(this);
    dot->setObjectName(QStringLiteral("taskRiskDot"));
    dot->setFixedSize(9, 9);
    dot->setStyleSheet(QStringLiteral("background:%1;border:1px solid rgba(0,0,0,40);border-radius:4px;")
                           .arg(R::riskColor(_summary.risk).name()));
    first->addWidget(dot);
    if (resolved.entry.temporary) {
        auto* pill = new QLabel(QStringLiteral("待改派"), this);
        pill->setObjectName(QStringLiteral("taskTemporaryPill"));
        pill->setStyleSheet(QStringLiteral(
            "color:#9A6700;background:rgba(229,167,66,36);border-radius:6px;padding:0 5px;font-size:10px;"));
        first->addWidget(pill);
    }
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    QString item = task.belongItemId && context.itemName ? context.itemName(*task.belongItemId) : QString();
    if (item.isEmpty())
        item = _summary.productText;
    second->addWidget(taskStripLine(item, QStringLiteral("taskCardItem"),
                                    QStringLiteral("font-size:11px;color:#374151;"), this),
                      1);
    second->addWidget(
        taskStripLine(QStringLiteral("数量 ") + _summary.amountText, QStringLiteral("taskCardAmount"),
                      QStringLiteral("font-size:11px;color:#374151;"), this),
        1);
    column->addLayout(second);

    auto* time = new QLabel(this);
    time->setObjectName(QStringLiteral("taskCardTimeLine"));
    time->setTextFormat(Qt::RichText);
    time->setText(QStringLiteral("<span style='color:#6B7280'>已耗时 %1&nbsp;&nbsp;%2 </span>"
                                 "<span style='color:%3'>%4</span>")
                      .arg(_summary.elapsedText.toHtmlEscaped(), _summary.remainingLabel.toHtmlEscaped(),
                           R::remainingColor(_summary).name(), _summary.remainingText.toHtmlEscaped()));
    time->setStyleSheet(QStringLiteral("font-size:11px;"));
    time->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(time);

    auto* fourth = new QHBoxLayout;
    fourth->setSpacing(4);
    if (resolved.entry.temporary)
        fourth->addWidget(
            taskStripLine(R::sourceMachineLine(resolved.process, resolved.entry.sourceMachineName),
                          QStringLiteral("taskCardSourceMachine"),
                          QStringLiteral("font-size:11px;color:#9A6700;"), this),
            1);
    else
        fourth->addWidget(taskStripLine(R::processLine(resolved.process), QStringLiteral("taskCardProcess"),
                                        QStringLiteral("font-size:11px;color:#4B5563;"), this),
                          1);
    if (!lifted)
        fourth->addWidget(new DesktopMachineTaskActions(task, nullptr, context.afterChange, false,
                                                        context.hasResource, this));
    column->addLayout(fourth);

    if (_lifted) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(16);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 60));
        setGraphicsEffect(shadow);
    }
}

void DesktopMachineTaskCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool temporary = _resolved.entry.temporary;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 8, 8);
    painter.fillPath(outline, temporary ? QColor(0xFF, 0xFA, 0xED) : QColor(Qt::white));
    const TaskVo& task = _resolved.entry.task;
    const std::optional<QString> type =
        task.stockNode && task.stockNode->type ? task.stockNode->type : task.nodeType;
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(QRectF(frame.left(), frame.top(), 4, frame.height()),
                     NodeFactory::getInformation(type).mainColor);
    painter.restore();
    painter.setPen(QPen(temporary ? taskStripAmber : QColor(0xD1, 0xD5, 0xDB), 1));
    painter.drawPath(outline);
}

DesktopMachineTaskStrip::DesktopMachineTaskStrip(
    QString title, QString emptyText, DesktopMachineTaskStripMode mode, std::vector<TaskVo> tasks,
    std::optional<std::vector<DesktopMachineTaskStripEntry>> entries, DesktopMachineTaskStripContext context,
    DragCallback onDrag, std::function<void()> onClear, QWidget* parent)
    : QWidget(parent)
    , _mode(mode)
    , _context(std::move(context))
    , _onDrag(std::move(onDrag))
    , _runDrag([](QDrag& drag) { drag.exec(Qt::MoveAction); }) {
    setObjectName(mode == DesktopMachineTaskStripMode::unassigned ? QStringLiteral("unassignedTaskStrip")
                                                                  : QStringLiteral("reassigningTaskStrip"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#unassignedTaskStrip,#reassigningTaskStrip{background:white;}"));
    setFixedHeight(DesktopMachineTaskCard::cardHeight + 22);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);

    const bool withAction = mode == DesktopMachineTaskStripMode::reassigning;
    auto* header = new QWidget(this);
    header->setFixedWidth(84);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(title, header);
    caption->setObjectName(QStringLiteral("taskStripTitle"));
    caption->setWordWrap(true);
    caption->setMaximumHeight(caption->fontMetrics().lineSpacing() * (withAction ? 4 : 2) + 4);
    caption->setStyleSheet(QStringLiteral("font-size:13px;font-weight:600;color:#1F2937;"));
    headerColumn->addStretch(1);
    headerColumn->addWidget(caption);
    if (withAction) {
        auto* clear = new QPushButton(QStringLiteral("清空"), header);
        clear->setObjectName(QStringLiteral("taskStripClear"));
        clear->setEnabled(static_cast<bool>(onClear));
        connect(clear, &QPushButton::clicked, this, [onClear] {
            if (onClear)
                onClear();
        });
        headerColumn->addWidget(clear);
    }
    headerColumn->addStretch(1);
    row->addWidget(header);

    const std::vector<DesktopMachineTaskStripResolvedEntry> resolved =
        DesktopMachineTaskStripRules::resolve(mode, tasks, entries);
    if (resolved.empty()) {
        auto* empty = new QLabel(emptyText, this);
        empty->setObjectName(QStringLiteral("taskStripEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(empty, 1);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("taskStripCards"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("taskStripList"));
    scroll->setStyleSheet(QStringLiteral("QScrollArea,#taskStripList{background:transparent;}"));
    auto* cards = new QHBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    for (const DesktopMachineTaskStripResolvedEntry& entry : resolved) {
        auto* card = new DesktopMachineTaskCard(entry, _context, false, list);
        card->installEventFilter(this);
        cards->addWidget(card);
        _cards.append(card);
    }
    cards->addStretch(1);
    scroll->setWidget(list);
    row->addWidget(scroll, 1);
}

bool DesktopMachineTaskStrip::eventFilter(QObject* watched, QEvent* event) {
    auto* card = qobject_cast<DesktopMachineTaskCard*>(watched);
    if (!card || !_cards.contains(card))
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            _pressed = card;
            _pressPoint = press->position().toPoint();
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        // A drag starts as soon as the pointer moves with the button held.
        if (_pressed == card && (move->buttons() & Qt::LeftButton) &&
            (move->position().toPoint() - _pressPoint).manhattanLength() >=
                QApplication::startDragDistance()) {
            _pressed = nullptr;
            startDrag(card, _pressPoint);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        _pressed = nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopMachineTaskStrip::startDrag(DesktopMachineTaskCard* card, QPoint hotSpot) {
    if (!card || !_cards.contains(card))
        return;
    const std::optional<MachineStatusTaskDragPayload> payload =
        DesktopMachineTaskStripRules::payloadOf(_mode, card->resolved());
    if (!payload)
        return;
    auto* mime = new QMimeData;
    mime->setData(DesktopMachineTaskStripRules::mimeType(), DesktopMachineTaskStripRules::encode(*payload));
    QPointer<QDrag> drag = new QDrag(card);
    drag->setMimeData(mime);
    // A lifted copy follows the pointer from where the card was grabbed; its place stays faint.
    DesktopMachineTaskCard lifted(card->resolved(), _context, true);
    drag->setPixmap(lifted.grab());
    drag->setHotSpot(hotSpot);
    auto* faint = new QGraphicsOpacityEffect(card);
    faint->setOpacity(0.45);
    card->setGraphicsEffect(faint);
    QPointer<DesktopMachineTaskCard> alive(card);
    QPointer<DesktopMachineTaskStrip> self(this);
    if (_onDrag)
        _onDrag(payload);
    if (_runDrag)
        _runDrag(*drag);
    if (drag)
        drag->deleteLater();
    if (alive)
        alive->setGraphicsEffect(nullptr);
    // The end is told whether or not a machine took the drop.
    if (self && _onDrag)
        _onDrag(std::nullopt);
}
