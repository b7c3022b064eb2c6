#include "components/desktop/allocation/allocation_cells.h"

#include "components/common/allocation/allocation_rules.h"
#include "components/desktop/product/node/node_factory.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "utils/date_format_utils.h"
#include "utils/iso_date_time.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString allocationCellsAreaName(const NodeVo* node) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* areas = provider ? provider->local(QStringLiteral("managedArea")) : nullptr;
    if (!node || !areas || !node->managedAreaId)
        return {};
    return areas->getVoName(node->managedAreaId);
}

QWidget* allocationCellsLine(const NodeVo* node, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (QWidget* badge = makeGetNodeInfo(node ? node->type : std::nullopt, line))
        row->addWidget(badge);
    row->addWidget(makeGetNodeStockId(node, line), 1);
    return line;
}

}  // namespace

QWidget* makeGetNodeInfo(const std::optional<QString>& nodeType, QWidget* parent) {
    const NodeInformation& info = NodeFactory::getInformation(nodeType);
    if (info.label == u"未知")
        return nullptr;
    auto* badge = new QLabel(info.label, parent);
    badge->setObjectName(QStringLiteral("nodeTypeBadge"));
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1; "
                                        "border-radius: 3px; padding: 0px 3px; font-size: 11px; font-weight: bold; }")
                             .arg(info.mainColor.name(), info.backgroundColor.name()));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

QWidget* makeGetNodeStockId(const NodeVo* node, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("nodeNameLine"));
    const QString text = allocation_rules::nodeNameLine(node);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 200));
    label->setProperty("fullText", text);
    return label;
}

QWidget* makeGetProductFormsName(const NodeVo& node, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (QWidget* badge = makeGetNodeInfo(node.type, box))
        row->addWidget(badge);
    auto* name = new QLabel(allocation_rules::productFormsName(node), box);
    name->setObjectName(QStringLiteral("productFormsName"));
    row->addWidget(name, 1);
    return box;
}

NodeTarget::NodeTarget(const StockAllocationVo& allocation, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("nodeTarget"));
    const QList<allocation_rules::NodeLine> lines = allocation_rules::nodeLines(allocation);
    _link = lines.size() > 1;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* mark = new QLabel(_link ? QStringLiteral("⤵") : QString(), this);
    mark->setObjectName(QStringLiteral("nodeTargetLink"));
    mark->setFixedWidth(12);
    mark->setStyleSheet(QStringLiteral("color: #909399;"));
    row->addWidget(mark);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QStringList areas;
    for (const allocation_rules::NodeLine& line : lines) {
        column->addWidget(allocationCellsLine(line.node.get(), this));
        _lines << allocation_rules::nodeNameLine(line.node.get());
        areas << QStringLiteral("辖区: ") + allocationCellsAreaName(line.node.get());
    }
    row->addLayout(column, 1);
    setToolTip(areas.join(QStringLiteral("\n\n")));
}

ShowCreateInfo::ShowCreateInfo(const std::optional<QString>& createUserId, std::optional<bool> createByAi,
                               const std::optional<QString>& createDate, QWidget* child, QWidget* parent)
    : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    child->setParent(this);
    box->addWidget(child);
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* users = provider ? provider->local(QStringLiteral("user")) : nullptr;
    QString tip = QStringLiteral("<b>创建者: </b>") +
                  (users && createUserId ? users->getVoName(createUserId) : QString()).toHtmlEscaped();
    if (createByAi.value_or(false))
        tip += QStringLiteral(" <span style='color:#7C3AED;'>AI</span>");
    if (createDate) {
        QString date = *createDate;
        if (const auto parsed = IsoDateTime::tryParse(*createDate))
            date = DateFormatUtils::formatToDateTime(parsed->toDateTime());
        tip += QStringLiteral("<br><br><b>创建时间: </b>") + date.toHtmlEscaped();
    }
    setToolTip(tip);
}

AllocationTaskStatusTag::AllocationTaskStatusTag(const std::optional<QString>& taskId, std::function<void()> onTap,
                                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("allocationTaskStatusTag"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (allocation_rules::taskPresent(taskId)) {
        _link = new QPushButton(QStringLiteral("已关联"), this);
        _link->setFlat(true);
        _link->setCursor(Qt::PointingHandCursor);
        _link->setStyleSheet(QStringLiteral("QPushButton { color: #409EFF; border: none; }"));
        _link->setEnabled(bool(onTap));
        if (onTap)
            connect(_link, &QPushButton::clicked, this, [onTap] { onTap(); });
        row->addWidget(_link, 0, Qt::AlignCenter);
    } else {
        auto* none = new QLabel(QStringLiteral("-"), this);
        none->setStyleSheet(QStringLiteral("color: #909399;"));
        row->addWidget(none, 0, Qt::AlignCenter);
    }
}

QString AllocationTaskStatusTag::shownText() const {
    return _link ? _link->text() : QStringLiteral("-");
}

AllocationFeedbackStatusAction::AllocationFeedbackStatusAction(const QString& label, bool filled,
                                                               std::function<void()> onPressed, QWidget* parent)
    : QPushButton(parent) {
    setObjectName(QStringLiteral("allocationFeedbackStatus"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setText(QStringLiteral("✎ ") + label + QLatin1Char(' ') +
            (filled ? QStringLiteral("已填") : QStringLiteral("未填")));
    setProperty("filled", filled);
    setStyleSheet(filled ? QStringLiteral("QPushButton { color: #67C23A; border: none; }")
                         : QStringLiteral("QPushButton { color: #E6A23C; border: none; }"));
    connect(this, &QPushButton::clicked, this, [onPressed] {
        if (onPressed)
            onPressed();
    });
}

AllocationFeedbackActionColumn::AllocationFeedbackActionColumn(bool showFeedback, const QString& label,
                                                               bool filled, std::function<void()> onFeedback,
                                                               QList<RowButtonItem> actions, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("allocationActionColumn"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (showFeedback) {
        _feedback = new AllocationFeedbackStatusAction(label, filled, std::move(onFeedback), this);
        box->addWidget(_feedback, 0, Qt::AlignLeft);
        if (!actions.isEmpty()) {
            _more = new TableRowMoreButton(actions, this);
            box->addWidget(_more, 0, Qt::AlignLeft);
        }
        return;
    }
    _row = new TableRowButton(1, std::move(actions), this);
    box->addWidget(_row);
}
