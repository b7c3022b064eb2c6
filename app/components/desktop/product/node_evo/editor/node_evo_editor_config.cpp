#include "components/desktop/product/node_evo/editor/node_evo_editor_config.h"

#include "model/biz/node_vo.h"

#include <QLocale>
#include <QTextLayout>
#include <algorithm>

namespace {

constexpr double nodeEvoEditorConfigChipSpacing = 4;

bool nodeEvoEditorConfigHasText(const std::optional<QString>& value) {
    return value.has_value() && !value->isEmpty();
}

void nodeEvoEditorConfigAdd(std::vector<NodeEvoEditorConfigItem>& items, NodeEvoEditorConfigKind kind,
                            const std::optional<QString>& value) {
    if (nodeEvoEditorConfigHasText(value))
        items.push_back({kind, *value});
}

qsizetype nodeEvoEditorConfigProcessCount(const NodeVo& node) {
    return node.nodeProcessList ? static_cast<qsizetype>(node.nodeProcessList->size()) : 0;
}

void nodeEvoEditorConfigAddProcess(std::vector<NodeEvoEditorConfigItem>& items, const NodeVo& node) {
    if (nodeEvoEditorConfigHasText(node.processTemplateId)) {
        items.push_back({NodeEvoEditorConfigKind::processTemplate, *node.processTemplateId});
    } else if (const qsizetype count = nodeEvoEditorConfigProcessCount(node); count > 0) {
        items.push_back({NodeEvoEditorConfigKind::processCount, QString::number(count)});
    }
}

// Shortest round-trip text that always carries a fractional part, as the server's clients print
// a double: 1 gives "1.0", 0.5 gives "0.5".
QString nodeEvoEditorConfigDoubleText(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i')) {
        text += QStringLiteral(".0");
    }
    return text;
}

// Whether the first count chips, with the "+N" chip after them when some are hidden, fit into
// rowLimit rows.
bool nodeEvoEditorConfigFits(const std::vector<double>& widths, double overflowWidth, qsizetype count,
                             int rowLimit, double availableWidth) {
    int rows = 0;
    double rowWidth = 0;
    bool rowEmpty = true;
    const auto place = [&](double chip) {
        if (rows == 0 || (!rowEmpty && rowWidth + nodeEvoEditorConfigChipSpacing + chip > availableWidth)) {
            if (++rows > rowLimit)
                return false;
            rowWidth = chip;
        } else {
            rowWidth += rowEmpty ? chip : nodeEvoEditorConfigChipSpacing + chip;
        }
        rowEmpty = false;
        return true;
    };
    for (qsizetype i = 0; i < count; ++i) {
        if (!place(widths[static_cast<size_t>(i)]))
            return false;
    }
    if (count < static_cast<qsizetype>(widths.size()) && !place(overflowWidth))
        return false;
    return true;
}

}  // namespace

namespace NodeEvoEditorConfigResolver {

std::vector<NodeEvoEditorConfigItem> resolve(const NodeVo& node) {
    using Kind = NodeEvoEditorConfigKind;
    std::vector<NodeEvoEditorConfigItem> items;
    const QString type = node.type.value_or(QString());
    if (type == u"Purchase") {
        nodeEvoEditorConfigAdd(items, Kind::materialType, node.materialTypeId);
        nodeEvoEditorConfigAdd(items, Kind::materialSeries, node.seriesId);
        nodeEvoEditorConfigAdd(items, Kind::itemSpec, node.spec);
    } else if (type == u"Production" || type == u"Assemble") {
        if (nodeEvoEditorConfigProcessCount(node) > 0) {
            nodeEvoEditorConfigAddProcess(items, node);
        } else {
            nodeEvoEditorConfigAdd(items, Kind::employeeType, node.employeTypeId);
            nodeEvoEditorConfigAdd(items, Kind::team, node.teamId);
        }
    } else if (type == u"Cutting" || type == u"Check") {
        nodeEvoEditorConfigAdd(items, Kind::employeeType, node.employeTypeId);
        nodeEvoEditorConfigAdd(items, Kind::team, node.teamId);
    } else if (type == u"Outsource") {
        nodeEvoEditorConfigAdd(items, Kind::partner, node.partnerId);
    } else {
        nodeEvoEditorConfigAdd(items, Kind::employeeType, node.employeTypeId);
        nodeEvoEditorConfigAdd(items, Kind::team, node.teamId);
        nodeEvoEditorConfigAddProcess(items, node);
        nodeEvoEditorConfigAdd(items, Kind::partner, node.partnerId);
    }
    if (node.timeWeight)
        items.push_back({Kind::timeWeight, nodeEvoEditorConfigDoubleText(*node.timeWeight)});
    return items;
}

}  // namespace NodeEvoEditorConfigResolver

std::optional<QString> nodeEvoEditorConfigDictionary(NodeEvoEditorConfigKind kind) {
    switch (kind) {
        case NodeEvoEditorConfigKind::materialType:
            return QStringLiteral("materialType");
        case NodeEvoEditorConfigKind::materialSeries:
            return QStringLiteral("materialSeries");
        case NodeEvoEditorConfigKind::employeeType:
            return QStringLiteral("employeType");
        case NodeEvoEditorConfigKind::team:
            return QStringLiteral("team");
        case NodeEvoEditorConfigKind::processTemplate:
            return QStringLiteral("processTemplate");
        case NodeEvoEditorConfigKind::partner:
            return QStringLiteral("partner");
        case NodeEvoEditorConfigKind::itemSpec:
        case NodeEvoEditorConfigKind::processCount:
        case NodeEvoEditorConfigKind::timeWeight:
            break;
    }
    return std::nullopt;
}

QString nodeEvoEditorConfigFallback(NodeEvoEditorConfigKind kind) {
    switch (kind) {
        case NodeEvoEditorConfigKind::materialType:
            return QStringLiteral("物料类型");
        case NodeEvoEditorConfigKind::materialSeries:
            return QStringLiteral("材质");
        case NodeEvoEditorConfigKind::employeeType:
            return QStringLiteral("员工类型");
        case NodeEvoEditorConfigKind::team:
            return QStringLiteral("工作组");
        case NodeEvoEditorConfigKind::processTemplate:
            return QStringLiteral("工艺模板");
        case NodeEvoEditorConfigKind::partner:
            return QStringLiteral("加工商");
        case NodeEvoEditorConfigKind::itemSpec:
        case NodeEvoEditorConfigKind::processCount:
        case NodeEvoEditorConfigKind::timeWeight:
            break;
    }
    return {};
}

QString nodeEvoEditorConfigLabel(const NodeEvoEditorConfigItem& item, const NodeEvoDictionaryLookup& lookup) {
    if (const auto dictionary = nodeEvoEditorConfigDictionary(item.kind)) {
        if (lookup) {
            if (const auto name = lookup(*dictionary, item.value)) {
                const QString trimmed = name->trimmed();
                if (!trimmed.isEmpty())
                    return trimmed;
            }
        }
        return nodeEvoEditorConfigFallback(item.kind);
    }
    switch (item.kind) {
        case NodeEvoEditorConfigKind::itemSpec:
            return QStringLiteral("规格 ") + item.value;
        case NodeEvoEditorConfigKind::processCount:
            return item.value + QStringLiteral("道工序");
        case NodeEvoEditorConfigKind::timeWeight:
            return QStringLiteral("工时占比 ") + item.value;
        default:
            return item.value;
    }
}

QStringList nodeEvoEditorConfigLabels(const std::vector<NodeEvoEditorConfigItem>& items,
                                      const NodeEvoDictionaryLookup& lookup) {
    QStringList labels;
    labels.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& item : items)
        labels << nodeEvoEditorConfigLabel(item, lookup);
    return labels;
}

QString formatNodeEvoSerial(qint64 serialNumber) {
    QString digits = QString::number(serialNumber < 0 ? -serialNumber : serialNumber).rightJustified(4, u'0');
    return QStringLiteral("No.") + (serialNumber < 0 ? QStringLiteral("-") : QString()) + digits;
}

double NodeEvoTextWidthCache::width(const QString& text, const QFont& font) {
    const QString key = font.key() + QChar(0x1f) + text;
    if (const auto found = _widths.constFind(key); found != _widths.cend())
        return *found;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e9);
    layout.endLayout();
    const double measured = line.isValid() ? line.naturalTextWidth() : 0.0;
    _widths.insert(key, measured);
    return measured;
}

NodeEvoEditorConfigPartition partitionNodeEvoEditorLabels(const QStringList& labels, int rowLimit,
                                                          const QFont& chipFont, double horizontalPadding,
                                                          double availableWidth,
                                                          NodeEvoTextWidthCache* cache) {
    if (labels.isEmpty())
        return {};
    if (availableWidth <= 0 || rowLimit <= 0)
        return {{}, labels};
    NodeEvoTextWidthCache local;
    NodeEvoTextWidthCache& widths = cache ? *cache : local;
    const auto chipWidth = [&](const QString& text) {
        return std::clamp(widths.width(text, chipFont) + 2 * (horizontalPadding + 1), 0.0, availableWidth);
    };
    std::vector<double> chips;
    chips.reserve(static_cast<size_t>(labels.size()));
    for (const QString& label : labels)
        chips.push_back(chipWidth(label));
    qsizetype shown = 0;
    for (qsizetype count = labels.size(); count >= 1; --count) {
        const double overflow = chipWidth(QStringLiteral("+%1").arg(labels.size() - count));
        if (nodeEvoEditorConfigFits(chips, overflow, count, rowLimit, availableWidth)) {
            shown = count;
            break;
        }
    }
    return {labels.mid(0, shown), labels.mid(shown)};
}
