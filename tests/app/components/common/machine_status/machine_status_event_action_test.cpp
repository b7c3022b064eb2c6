#include "components/common/machine_status/machine_status_event_action.h"

#include <gtest/gtest.h>

TEST(MachineStatusEventActionTest, MetasFollowTheTableAndUnknownTextsAreNotes) {
    struct Case {
        QString action;
        MachineStatusEventActionMeta meta;
        QString shownResult;
    };
    const Case cases[] = {
        {u"reportFault"_qs, {u"fault"_qs, u"fault"_qs, false}, u"fault"_qs},
        {u"startRepair"_qs, {u"repair"_qs, u"maintaining"_qs, false}, u"maintaining"_qs},
        {u"repairRecovered"_qs, {u"recover"_qs, u"normal"_qs, false}, u"normal"_qs},
        {u"maintenanceRecovered"_qs, {u"maintenance"_qs, u"normal"_qs, true}, u"normal"_qs},
        {u"maintenanceMaintaining"_qs, {u"maintenance"_qs, u"maintaining"_qs, true}, u"maintaining"_qs},
        {u"inspectionNormal"_qs, {u"inspection"_qs, u"normal"_qs, false}, u"normal"_qs},
        {u"inspectionFault"_qs, {u"inspection"_qs, u"fault"_qs, false}, u"fault"_qs},
        {u"note"_qs, {u"note"_qs, std::nullopt, false}, u"unchanged"_qs},
        {QString(), {u"note"_qs, std::nullopt, false}, u"unchanged"_qs},
        {u"ReportFault"_qs, {u"note"_qs, std::nullopt, false}, u"unchanged"_qs},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.action.toStdString());
        const MachineStatusEventActionMeta meta = MachineStatusEventAction::metaOf(k.action);
        EXPECT_EQ(meta, k.meta);
        EXPECT_EQ(meta.resultStatusDisplayValue(), k.shownResult);
    }
    // Equality looks at all three fields.
    EXPECT_FALSE((MachineStatusEventActionMeta{u"maintenance"_qs, u"normal"_qs, true}) ==
                 (MachineStatusEventActionMeta{u"maintenance"_qs, u"normal"_qs, false}));
}

TEST(MachineStatusEventActionTest, AllowedActionsByRightInTableOrder) {
    struct Case {
        bool inspect;
        bool repair;
        QStringList allowed;
    };
    const Case cases[] = {
        {false, false, {u"note"_qs}},
        {true, false, {u"reportFault"_qs, u"inspectionNormal"_qs, u"inspectionFault"_qs, u"note"_qs}},
        {false,
         true,
         {u"startRepair"_qs, u"repairRecovered"_qs, u"maintenanceRecovered"_qs, u"maintenanceMaintaining"_qs,
          u"note"_qs}},
        {true, true, MachineStatusEventAction::values()},
    };
    for (const Case& k : cases)
        EXPECT_EQ(MachineStatusEventAction::allowedValues(k.inspect, k.repair), k.allowed);
    EXPECT_EQ(MachineStatusEventAction::values(),
              (QStringList{u"reportFault"_qs, u"startRepair"_qs, u"repairRecovered"_qs,
                           u"maintenanceRecovered"_qs, u"maintenanceMaintaining"_qs, u"inspectionNormal"_qs,
                           u"inspectionFault"_qs, u"note"_qs}));
}
