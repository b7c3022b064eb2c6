#pragma once

#include "model/biz/mat_batch_vo.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class LocalUnitBloc;
class StockAllocationVo;

namespace batch_detail {

inline constexpr QRgb kBlue = 0xFF2C80FF;
inline constexpr QRgb kAmber = 0xFFFFCE0A;
inline constexpr QRgb kRed = 0xFFE81123;
inline constexpr QRgb kSelectedFill = 0xFFE6F0FF;

// "biz/batch/rb/load_detail.ajax?batchId=…" with the id encoded.
QString detailPath(const QString& batchId);
// "biz/batch/rb/load_all_allocations.ajax?batchId=…" with the id encoded.
QString allAllocationsPath(const QString& batchId);

// The stripe colour of a movement record by its node's type.
QRgb typeColor(const std::optional<QString>& nodeType);

// The action text of a movement: N is the node's name in quotes, R the related node's.
// An unknown code shows as it stands, so that a new code never breaks the drawer.
QString actionText(const std::optional<QString>& allocType, const QString& nodeName,
                   const QString& relatedName);

// The movement line without its stock-type label: action, " - 数量: " and the signed amount.
QString showText(const StockAllocationVo& record, const LocalUnitBloc& units);

// Whether a record belongs to another product than the one viewed (every record with a
// product when none is viewed).
bool isForeignRecord(const std::optional<QString>& belongItemId, const std::optional<QString>& itemId);

// The section a related batch is listed in.
enum class RelatedSection { derived, source, destination };

// One tile of a related batch.
struct RelatedTile {
    RelatedSection section = RelatedSection::derived;
    QString code;        // shown after "#"
    QString amountText;  // inside " (数量: …)"
    QString nodeText;    // shown after "-> "
    QString selectId;    // the tile is selected when the selected id equals it
    std::optional<QString> eventNodeId;
    std::optional<QString> targetNodeId;
    std::optional<QString> openItemId;  // no open button without it
    MatBatchVo openBatch{QString()};    // the record the open button shows
};
std::vector<RelatedTile> relatedTiles(const MatBatchVo& batch, const LocalUnitBloc& units);
// The desktop title of a tile.
QString tileTitle(const RelatedTile& tile);

// The information rows shown, as their labels: the desktop order, or the mobile order
// (customer first).
QStringList infoRowLabels(const MatBatchVo& batch, bool mobile);

// The defective line's amount when there is one to show (present and above zero).
bool showsDefective(const MatBatchVo& batch);

}  // namespace batch_detail
