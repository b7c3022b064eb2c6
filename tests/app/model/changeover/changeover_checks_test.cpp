#include "model/changeover/changeover_checks.h"

#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

JsonObject changeoverBasis() {
    return JsonReader::
        parse(QStringLiteral(
                  R"({"id":"b1","stage":"PREPARE","machineScope":"MACHINE_TYPE","machineTypeId":"mt","employeeScope":"ANY_QUALIFIED",)"
                  R"("timeValue":"1.50","timeUnit":"HOUR","seconds":"5400","sourceVisible":true,"enabled":true,"revision":1,)"
                  R"("scopes":[{"side":"BEFORE","kind":"UNPREPARED"},{"side":"TARGET","kind":"EXACT_PROCESSING","productId":"p",)"
                  R"("nodeId":"n","groupNo":1,"configurationRevision":"r","tooling":[]}]})"))
            .toObject();
}

}  // namespace

TEST(ChangeoverChecks, AcceptsOnlyWellFormedStoredBases) {
    struct Case {
        const char* name;
        const char* key;  // member replaced
        const char* value;
        bool wellFormed;
    };
    const std::vector<Case> cases = {
        {"as stored", "id", R"("b1")", true},
        {"no id", "id", "null", false},
        {"empty experience", "experienceId", R"("")", false},
        {"unknown stage", "stage", R"("CLEAN")", false},
        {"unknown unit", "timeUnit", R"("DAY")", false},
        {"time not decimal", "timeValue", R"("1,5")", false},
        {"revision 0", "revision", "0", false},
        {"no enabled flag", "enabled", "null", false},
        {"one side only", "scopes", R"([{"side":"BEFORE","kind":"UNKNOWN"}])", false},
        {"two before sides", "scopes",
         R"([{"side":"BEFORE","kind":"UNKNOWN"},{"side":"BEFORE","kind":"UNPREPARED"}])", false},
        {"kind of the other side", "scopes",
         R"([{"side":"BEFORE","kind":"ANY_PROCESSING"},{"side":"TARGET","kind":"ANY_PROCESSING"}])", false},
        {"release without tooling", "scopes",
         R"([{"side":"BEFORE","kind":"UNKNOWN"},{"side":"TARGET","kind":"EXACT_RELEASE","tooling":[]}])",
         false},
        {"release with tooling", "scopes",
         R"([{"side":"TARGET","kind":"EXACT_RELEASE","tooling":["k"]},{"side":"BEFORE","kind":"ANY_PREPARED"}])",
         true},
        {"repeated tooling", "scopes",
         R"([{"side":"BEFORE","kind":"UNKNOWN"},{"side":"TARGET","kind":"EXACT_RELEASE","tooling":["k","k"]}])",
         false},
        {"exact without group", "scopes",
         R"([{"side":"BEFORE","kind":"EXACT_PREPARED","productId":"p","nodeId":"n","configurationRevision":"r","tooling":[]},{"side":"TARGET","kind":"ANY_PROCESSING"}])",
         false},
    };
    for (const Case& c : cases) {
        JsonObject basis = changeoverBasis();
        basis.insert(QString::fromUtf8(c.key), JsonReader::parse(QString::fromUtf8(c.value)));
        EXPECT_EQ(ChangeoverChecks::wellFormedBasis(ChangeoverBasisVo::fromJson(JsonValue(basis))),
                  c.wellFormed)
            << c.name;
    }
    JsonObject many = changeoverBasis();
    JsonArray tooling;
    for (int i = 0; i <= 200; ++i)
        tooling.append(JsonValue(QStringLiteral("k%1").arg(i)));
    many.insert(QStringLiteral("scopes"),
                JsonReader::parse(QStringLiteral(
                    R"([{"side":"BEFORE","kind":"UNKNOWN"},{"side":"TARGET","kind":"EXACT_RELEASE"}])")));
    many.find(u"scopes")->mutableArray()[1].mutableObject().insert(QStringLiteral("tooling"),
                                                                   JsonValue(tooling));
    EXPECT_FALSE(ChangeoverChecks::wellFormedBasis(ChangeoverBasisVo::fromJson(JsonValue(many))));
}

TEST(ChangeoverChecks, StatesAndQualificationReceipts) {
    const auto state = [](const char* json) {
        return MachinePreparationStateVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
    };
    EXPECT_TRUE(ChangeoverChecks::wellFormedState(state(
        R"({"machineId":"m","kind":"UNKNOWN","toolingKnown":false,"sourceVisible":true,"revision":0})")));
    EXPECT_TRUE(ChangeoverChecks::wellFormedState(state(
        R"({"machineId":"m","kind":"PREPARED","toolingKnown":true,"installedToolingIds":[],"sourceVisible":true,"revision":3})")));
    EXPECT_FALSE(ChangeoverChecks::wellFormedState(state(
        R"({"machineId":"m","kind":"PREPARED","toolingKnown":true,"sourceVisible":true,"revision":3})")));
    EXPECT_FALSE(ChangeoverChecks::wellFormedState(
        state(R"({"machineId":"m","kind":"READY","toolingKnown":false,"sourceVisible":true,"revision":0})")));
    EXPECT_FALSE(ChangeoverChecks::wellFormedState(state(
        R"({"machineId":"m","kind":"UNKNOWN","toolingKnown":false,"sourceVisible":true,"revision":-1})")));

    const auto qualification = [](const char* json) {
        return ChangeoverQualificationVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
    };
    const ChangeoverQualificationVo sent = qualification(
        R"({"machineTypeId":"mt","prepareEmployeeTypeId":"e1","dismantleEmployeeTypeId":"e2","expectedRevision":0})");
    EXPECT_TRUE(ChangeoverChecks::qualificationReceiptMatches(
        sent,
        qualification(
            R"({"id":"q","machineTypeId":"mt","prepareEmployeeTypeId":"e1","dismantleEmployeeTypeId":"e2","revision":1})")));
    EXPECT_FALSE(ChangeoverChecks::qualificationReceiptMatches(
        sent,
        qualification(
            R"({"machineTypeId":"mt","prepareEmployeeTypeId":"e1","dismantleEmployeeTypeId":"e2","revision":0})")));
    EXPECT_FALSE(ChangeoverChecks::qualificationReceiptMatches(
        sent,
        qualification(
            R"({"machineTypeId":"mt","prepareEmployeeTypeId":"e9","dismantleEmployeeTypeId":"e2","revision":1})")));
}
