#include "model/changeover/changeover_checks.h"

#include "utils/decimal.h"

#include <QSet>
#include <QStringList>

namespace {

bool changeoverIn(const std::optional<QString>& code, std::initializer_list<const char16_t*> codes) {
    if (!code)
        return false;
    for (const char16_t* c : codes) {
        if (*code == QStringView(c))
            return true;
    }
    return false;
}

bool changeoverToolingWellFormed(const QStringList& ids) {
    if (ids.size() > ChangeoverChecks::maxToolingIds)
        return false;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (id.isEmpty() || seen.contains(id))
            return false;
        seen.insert(id);
    }
    return true;
}

bool changeoverScopeWellFormed(const ChangeoverScopeVo& scope) {
    const bool before = scope.side == QStringLiteral("BEFORE");
    const bool kindAllowed =
        before ? changeoverIn(scope.kind, {u"UNKNOWN", u"UNPREPARED", u"ANY_PREPARED", u"EXACT_PREPARED"})
               : changeoverIn(scope.kind,
                              {u"ANY_PROCESSING", u"EXACT_PROCESSING", u"ANY_RELEASE", u"EXACT_RELEASE"});
    if (!kindAllowed)
        return false;
    if (scope.tooling && !changeoverToolingWellFormed(*scope.tooling))
        return false;
    if (changeoverIn(scope.kind, {u"EXACT_PREPARED", u"EXACT_PROCESSING"}))
        return scope.productId && scope.nodeId && scope.configurationRevision && scope.groupNo &&
               scope.tooling;
    if (scope.kind == QStringLiteral("EXACT_RELEASE"))
        return scope.tooling && !scope.tooling->isEmpty();
    return true;
}

}  // namespace

namespace ChangeoverChecks {

bool wellFormedBasis(const ChangeoverBasisVo& basis) {
    if (!basis.id || (basis.experienceId && basis.experienceId->isEmpty()))
        return false;
    if (!changeoverIn(basis.stage, {u"PREPARE", u"DISMANTLE"}) ||
        !changeoverIn(basis.timeUnit, {u"SECOND", u"MINUTE", u"HOUR"}) ||
        !changeoverIn(basis.machineScope, {u"MACHINE", u"MACHINE_TYPE", u"MANUAL"}) ||
        !changeoverIn(basis.employeeScope, {u"ANY_QUALIFIED", u"EMPLOYEE"}))
        return false;
    if (!basis.sourceVisible || !basis.enabled || !basis.timeValue || !Decimal::tryParse(*basis.timeValue))
        return false;
    if (!basis.revision || *basis.revision < 1 || !basis.scopes || basis.scopes->size() != 2)
        return false;
    const ChangeoverScopeVo& a = (*basis.scopes)[0];
    const ChangeoverScopeVo& b = (*basis.scopes)[1];
    if (!a.side || !b.side || *a.side == *b.side)
        return false;
    const QSet<QString> sides{*a.side, *b.side};
    if (sides != QSet<QString>{QStringLiteral("BEFORE"), QStringLiteral("TARGET")})
        return false;
    return changeoverScopeWellFormed(a) && changeoverScopeWellFormed(b);
}

bool wellFormedState(const MachinePreparationStateVo& state) {
    if (!state.machineId || !changeoverIn(state.kind, {u"UNKNOWN", u"UNPREPARED", u"PREPARED"}))
        return false;
    if (!state.toolingKnown || !state.sourceVisible || !state.revision || *state.revision < 0)
        return false;
    if (*state.toolingKnown)
        return state.installedToolingIds && changeoverToolingWellFormed(*state.installedToolingIds);
    return true;
}

bool qualificationReceiptMatches(const ChangeoverQualificationVo& sent,
                                 const ChangeoverQualificationVo& stored) {
    return stored.machineTypeId == sent.machineTypeId &&
           stored.prepareEmployeeTypeId == sent.prepareEmployeeTypeId &&
           stored.dismantleEmployeeTypeId == sent.dismantleEmployeeTypeId && sent.expectedRevision &&
           stored.revision && *stored.revision == *sent.expectedRevision + 1;
}

}  // namespace ChangeoverChecks
