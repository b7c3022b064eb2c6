#pragma once

#include "model/changeover/changeover_vo.h"

// The shapes that readers needing a changeover record accept from the server; any other
// shape is a protocol failure of the reply.
namespace ChangeoverChecks {
// A stored basis: codes known, revision 1 or more, exactly a "BEFORE" and a "TARGET" side
// with the configuration their kinds need, tooling lists of at most 200 distinct ids.
bool wellFormedBasis(const ChangeoverBasisVo& basis);
// A stored machine state: revision 0 (never recorded) or more, mounted tooling when known.
bool wellFormedState(const MachinePreparationStateVo& state);
// A qualification write is confirmed only by the record it sent at revision expected + 1;
// otherwise the write counts as failed with "invalid_receipt".
bool qualificationReceiptMatches(const ChangeoverQualificationVo& sent,
                                 const ChangeoverQualificationVo& stored);

constexpr qsizetype maxToolingIds = 200;
}  // namespace ChangeoverChecks
