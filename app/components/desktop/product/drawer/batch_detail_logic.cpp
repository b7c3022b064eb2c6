#include "components/desktop/product/drawer/batch_detail_logic.h"

#include "components/common/product/issued_material.h"
#include "dao/common_dao.h"
#include "model/biz/alloc_type.h"
#include "model/biz/batch_composition_vo.h"
#include "model/biz/node_type.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"

namespace batch_detail {

namespace {

QString batchDetailPath(const QString& path, const QString& batchId) {
    JsonObject parame;
    parame.insert(QStringLiteral("batchId"), batchId);
    return CommonDao::encodedUrl(path, parame);
}

QString batchDetailNodeName(const std::shared_ptr<StockVo>& node) {
    return node ? node->name.value_or(QString()) : QString();
}

}  // namespace

QString detailPath(const QString& batchId) {
    return batchDetailPath(QStringLiteral("biz/batch/rb/load_detail.ajax"), batchId);
}

QString allAllocationsPath(const QString& batchId) {
    return batchDetailPath(QStringLiteral("biz/batch/rb/load_all_allocations.ajax"), batchId);
}

QRgb typeColor(const std::optional<QString>& nodeType) {
    const std::optional<NodeType> type = nodeType ? NodeTypes::byName(*nodeType) : std::nullopt;
    if (!type)
        return kBlue;
    switch (*type) {
        case NodeType::Purchase:
            return 0xFFF48E37;
        case NodeType::Production:
            return 0xFF619CF7;
        case NodeType::Outsource:
            return 0xFF9E6CFD;
        case NodeType::Assemble:
            return 0xFF01D04A;
        case NodeType::Cutting:
            return 0xFF1FB2F0;
        case NodeType::Check:
            return 0xFF04D5AE;
    }
    return kBlue;
}

QString actionText(const std::optional<QString>& allocType, const QString& nodeName,
                   const QString& relatedName) {
    const QString n = QLatin1Char('\'') + nodeName + QLatin1Char('\'');
    const QString r = relatedName;
    const QString code = allocType.value_or(QString());
    AllocType type;
    try {
        type = AllocTypes::byName(code);
    } catch (const ArgumentError&) {
        return n + QLatin1Char(' ') + code;
    }
    switch (type) {
        case AllocType::RG:
            return n + QStringLiteral(" 采购入库");
        case AllocType::CGT:
            return n + QStringLiteral(" 采购退货");
        case AllocType::CS:
            return n + QStringLiteral(" 生产流转到 '") + r + QLatin1Char('\'');
        case AllocType::RS:
            return n + QStringLiteral(" 报工");
        case AllocType::CST:
            return n + QStringLiteral(" 报工回退");
        case AllocType::RST:
            return QLatin1Char('\'') + r + QStringLiteral("' 生产退料到 ") + n;
        case AllocType::CO:
            return n + QStringLiteral(" 发货");
        case AllocType::ROT:
            return n + QStringLiteral(" 退货");
        case AllocType::ROM:
            return n + QStringLiteral(" 客供料入库");
        case AllocType::CD:
            return n + QStringLiteral(" 调拨到 '") + r + QLatin1Char('\'');
        case AllocType::RD:
            return n + QStringLiteral(" 调拨接收");
        case AllocType::CX:
            return n + QStringLiteral(" 返工");
        case AllocType::RX:
            return n + QStringLiteral(" 返工接收");
        case AllocType::CW:
            return n + QStringLiteral(" 委外出料到 '") + r + QLatin1Char('\'');
        case AllocType::RW:
            return n + QStringLiteral(" 委外入库");
        case AllocType::CWT:
            return n + QStringLiteral(" 委外退货");
        case AllocType::RWT:
            return QLatin1Char('\'') + r + QStringLiteral("' 委外退料到 ") + n;
        case AllocType::RP:
            return n + QStringLiteral(" 盘盈");
        case AllocType::CP:
            return n + QStringLiteral(" 盘亏");
        case AllocType::CB:
            return n + QStringLiteral(" 不良回退");
        case AllocType::RB:
            return n + QStringLiteral(" 不良接收");
    }
    return n + QLatin1Char(' ') + code;
}

QString showText(const StockAllocationVo& record, const LocalUnitBloc& units) {
    const QString nodeName = record.nodeStock ? record.nodeStock->name.value_or(QString()) : QString();
    const QString relatedName =
        record.relatedNodeStock ? record.relatedNodeStock->name.value_or(QString()) : QString();
    QString amount = units.showNumberAndUnit(record.number.value_or(Decimal()), record.unitId, 3);
    if (record.allocType) {
        try {
            amount = batchFlowAmountText(AllocTypes::byName(*record.allocType), amount, record.number);
        } catch (const ArgumentError&) {
            // An unknown code gets no sign of its own.
        }
    }
    return actionText(record.allocType, nodeName, relatedName) + QStringLiteral(" - 数量: ") + amount;
}

bool isForeignRecord(const std::optional<QString>& belongItemId, const std::optional<QString>& itemId) {
    return belongItemId && belongItemId != itemId;
}

std::vector<RelatedTile> relatedTiles(const MatBatchVo& batch, const LocalUnitBloc& units) {
    std::vector<RelatedTile> tiles;
    if (batch.childrenBatchs) {
        for (const MatBatchVo& child : *batch.childrenBatchs) {
            RelatedTile tile;
            tile.section = RelatedSection::derived;
            tile.code = child.code;
            tile.amountText = units.amountToStringByUnitNullable(child.originAmount, child.unitId);
            tile.nodeText = batchDetailNodeName(child.eventNodeStock);
            tile.selectId = child.id.value_or(QString());
            tile.eventNodeId = child.eventNodeId;
            tile.targetNodeId = child.targetNodeId;
            tile.openItemId = child.eventItemId;
            tile.openBatch = child;
            tiles.push_back(std::move(tile));
        }
    }
    auto links = [&](const std::optional<std::vector<BatchCompositionVo>>& list, RelatedSection section) {
        if (!list)
            return;
        for (const BatchCompositionVo& link : *list) {
            RelatedTile tile;
            tile.section = section;
            tile.code = link.batchCode.value_or(QString());
            std::optional<Decimal> amount = link.componentAmount;
            if (amount)
                amount = section == RelatedSection::source ? -*amount : amount->abs();
            tile.amountText = units.amountToStringByUnitNullable(amount, link.componentUnitId, 3);
            if (section == RelatedSection::source && link.eventNodeStock && link.eventNodeStock->partName)
                tile.nodeText = *link.eventNodeStock->partName;
            else
                tile.nodeText = batchDetailNodeName(link.eventNodeStock);
            tile.selectId = section == RelatedSection::source ? link.componentBatchId : link.assembledBatchId;
            tile.eventNodeId = link.eventNodeId;
            tile.openItemId = link.eventItemId;
            tile.openBatch.id = tile.selectId;
            tile.openBatch.code = tile.code;
            tiles.push_back(std::move(tile));
        }
    };
    links(batch.compositionBatchs, RelatedSection::source);
    links(batch.assembledBatchs, RelatedSection::destination);
    return tiles;
}

QString tileTitle(const RelatedTile& tile) {
    const QString close =
        tile.section == RelatedSection::derived ? QStringLiteral(") ") : QStringLiteral(")");
    return QLatin1Char('#') + tile.code + QStringLiteral(" (数量: ") + tile.amountText + close;
}

QStringList infoRowLabels(const MatBatchVo& batch, bool mobile) {
    QStringList rows;
    const bool customer = batch.targetCustomerId.has_value();
    if (mobile && customer)
        rows << QStringLiteral("客户");
    rows << QStringLiteral("创建人");
    if (!mobile && customer)
        rows << QStringLiteral("客户");
    rows << QStringLiteral("创建时间");
    if (batch.eventNodeStock)
        rows << QStringLiteral("起始节点");
    if (batch.targetNodeId && batch.targetNodeStock)
        rows << QStringLiteral("目标节点");
    if (batch.targetTime)
        rows << QStringLiteral("预计完成");
    if (batch.parentMatBatch)
        rows << QStringLiteral("父批次");
    if (batch.memo && !batch.memo->isEmpty())
        rows << QStringLiteral("备注");
    return rows;
}

bool showsDefective(const MatBatchVo& batch) {
    return batch.badTotalAmount && batch.badTotalAmount->signum() > 0;
}

}  // namespace batch_detail
