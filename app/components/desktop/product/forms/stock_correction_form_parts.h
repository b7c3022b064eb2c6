#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "model/biz/task_process_vo.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class BaseProcessVo;
class LocalUnitBloc;
class QWidget;
class StockAllocationVo;
class StockVo;
struct BizTagBinderOptions;
struct VMComboBoxItem;

// The small pieces every stock correction dialog lays out with.
namespace stock_correction_form {

// A labelled form row: the label (a red "*" before it when required) at a fixed width,
// the control beside it.
QWidget* row(const QString& label, QWidget* control, bool required, int labelWidth, QWidget* parent);
// A read-only row showing a text.
QWidget* textRow(const QString& label, const QString& text, const QString& objectName, int labelWidth,
                 QWidget* parent);
// The name of a record of a local dictionary; empty when unknown.
QString localName(const QString& ns, const std::optional<QString>& id);
bool hasRight(const QString& right);
// Mounted, and its workspace dialog (when it has one) alive.
bool dialogAlive(const QWidget* form);

// ---- shared by a form and its mobile twin ----------------------------------------------------

// The tag panel of an inventory surplus: the record's context, bound in proportion.
BizTagBinderOptions inventoryBinderOptions(const StockAllocationVo& record, const StockVo& node,
                                           const BizTagList& tags,
                                           std::function<void(const BizTagList&)> onChanged,
                                           const LocalUnitBloc& units);
// Writes the record's node, shelf, item, batch and unit into every tag of a surplus.
void applyInventoryTagContext(BizTagList& tags, const StockAllocationVo& record, const StockVo& node,
                              const LocalUnitBloc& units);

// The node's processes as drop-down entries keyed by position, "(替代)" after a substitute.
QList<VMComboBoxItem> processItems(const StockVo& node);
std::optional<QVariant> processValue(const StockVo& node, const std::shared_ptr<BaseProcessVo>& process);
std::shared_ptr<BaseProcessVo> processAt(const StockVo& node, const std::optional<QVariant>& value);
std::shared_ptr<BaseProcessVo> processById(const StockVo& node, const std::optional<QString>& id);
// The first schedule line of a task; none when the load fails or brings no line.
QCoro::Task<std::optional<TaskProcessVo>> firstTaskSchedule(QString taskId);

}  // namespace stock_correction_form
