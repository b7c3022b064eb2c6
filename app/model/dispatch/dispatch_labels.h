#pragma once

#include <QString>
#include <optional>

struct DispatchSourceQuantityVo;
struct DispatchSetupVo;
struct DispatchWorkVo;

// The texts under which the planning records are shown; unknown codes fall back to the
// record's own "unknown" text.
namespace DispatchLabels {
// "设备", "员工", "工装"; "类型未记录" for any other kind or none.
QString resourceKind(const std::optional<QString>& kind);
// `displayAmount` with `displayUnitName`, else `baseAmount` with `baseUnitName`, marked
// "（显示已舍入）" when rounded; "未知" for no quantity.
QString quantity(const std::optional<DispatchSourceQuantityVo>& quantity);
QString adoption(const std::optional<QString>& code);
QString setupBasis(const std::optional<QString>& code);
QString setupState(const DispatchSetupVo& setup);
// The processing employee of a work: "未约束", the ids of its employees, or "未指派 / 待核实".
QString workEmployee(const DispatchWorkVo& work);
// Whether a clue's uncovered base amount is a decimal above zero.
bool offersSupplement(const std::optional<DispatchSourceQuantityVo>& uncovered);
QString intervalState(const std::optional<QString>& state);
QString intervalReason(const std::optional<QString>& reason);
QString releasePhase(const std::optional<QString>& phase);
QString releaseLifecycle(const std::optional<QString>& lifecycle);
QString applicabilityReason(const std::optional<QString>& reason);
}  // namespace DispatchLabels
