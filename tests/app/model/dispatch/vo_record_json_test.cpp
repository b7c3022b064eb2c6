#include "vo_samples.h"

#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <functional>

template <class T>
QString voSampleTrip(const QString& json) {
    return JsonWriter::write(T::fromJson(JsonReader::parse(json)).toJson());
}

namespace {

std::string voText(const QString& text) {
    return text.toStdString();
}

}  // namespace

TEST(VoRecordJson, EveryMemberIsReadAndWrittenBackByteForByteInTableOrder) {
    for (const VoSample& sample : voSamples()) {
        const QString full = QString::fromUtf8(sample.full);
        EXPECT_EQ(voText(sample.trip(full)), voText(full)) << sample.record;
    }
}

TEST(VoRecordJson, AbsentMembersAreLeftOutUnlessTheRecordWritesEveryKey) {
    for (const VoSample& sample : voSamples())
        EXPECT_EQ(voText(sample.trip(QStringLiteral("{}"))), sample.empty) << sample.record;
}

TEST(VoRecordJson, NullMembersReadAsAbsent) {
    for (const VoSample& sample : voSamples()) {
        // The empty form with every key set to null reads like no keys at all.
        JsonObject nulls;
        const JsonValue full = JsonReader::parse(QString::fromUtf8(sample.full));
        for (const auto& [key, value] : full.toObject())
            nulls.appendUnique(key, JsonValue());
        EXPECT_EQ(voText(sample.trip(JsonWriter::write(JsonValue(nulls)))), sample.empty) << sample.record;
    }
}

TEST(VoRecordJson, AMemberOfAnotherJsonTypeFailsTheWholeRead) {
    int checked = 0;
    for (const VoSample& sample : voSamples()) {
        for (const char* wrong : sample.wrongTypes) {
            EXPECT_THROW(sample.trip(QString::fromUtf8(wrong)), FormatException)
                << sample.record << " " << wrong;
            ++checked;
        }
        EXPECT_THROW(sample.trip(QStringLiteral("[]")), FormatException) << sample.record;
        EXPECT_THROW(sample.trip(QStringLiteral("\"x\"")), FormatException) << sample.record;
    }
    EXPECT_GT(checked, 700);
}

TEST(VoRecordJson, IntegersComeFromAnyNumberTruncatedTowardZero) {
    for (const VoSample& sample : voSamples()) {
        for (const auto& [input, output] : sample.truncated)
            EXPECT_EQ(voText(sample.trip(QString::fromUtf8(input))), output) << sample.record;
    }
}

TEST(VoRecordJson, EdgeCasesOfTheRecordFamilies) {
    struct Case {
        const char* name;
        std::function<QString(const QString&)> trip;
        const char* input;
        const char* output;  // nullptr: the read fails
    };
    const std::vector<Case> cases = {
        {"timing selection with two members", &voSampleTrip<DispatchTimingSelectionVo>,
         R"({"taskId":"t1","sourceDigest":"d1"})", R"({"taskId":"t1","sourceDigest":"d1"})"},
        {"revision 7.0 reads as 7", &voSampleTrip<DispatchCapacityEstimateSelectionVo>,
         R"({"expectedRevision":7.0})", R"({"expectedRevision":7})"},
        {"revision as text fails", &voSampleTrip<DispatchCapacityEstimateSelectionVo>,
         R"({"expectedRevision":"7"})", nullptr},
        {"no selections, no member", &voSampleTrip<DispatchCommitmentPrepareRequestVo>,
         R"({"windowStart":"w"})", R"({"windowStart":"w"})"},
        {"empty selections stay an empty array", &voSampleTrip<DispatchCommitmentPrepareRequestVo>,
         R"({"timingSelections":[]})", R"({"timingSelections":[]})"},
        {"validation writes request then fingerprint", &voSampleTrip<DispatchCommitmentValidationVo>,
         R"({"expectedFingerprint":"f","request":{}})", R"({"request":{},"expectedFingerprint":"f"})"},
        {"capacity decimals keep trailing zeros", &voSampleTrip<DispatchCapacityVo>,
         R"({"referenceNumber":"1.500","timeUpper":"0.10"})",
         R"({"referenceNumber":"1.500","timeUpper":"0.10"})"},
        {"commitment with source and digest", &voSampleTrip<DispatchCommitmentVo>,
         R"({"sourceDigest":"d","source":{"externalCycleSeconds":90.9}})",
         R"({"source":{"externalCycleSeconds":90},"sourceDigest":"d"})"},
        {"issue codes must be texts", &voSampleTrip<DispatchCommitmentPrepareResultVo>,
         R"({"issues":["a",1]})", nullptr},
        {"no calendar sources, no member", &voSampleTrip<DispatchCommitmentPrepareResultVo>,
         R"({"resourcePlanValidated":false})", R"({"resourcePlanValidated":false})"},
        {"empty calendar sources", &voSampleTrip<DispatchCommitmentPrepareResultVo>,
         R"({"calendarSources":[]})", R"({"calendarSources":[]})"},
        {"long fraction keeps every digit", &voSampleTrip<DispatchProjectionVo>,
         R"({"exactStartFraction":"0.33333333333333333333333333333333333"})",
         R"({"exactStartFraction":"0.33333333333333333333333333333333333"})"},
        {"scale 2.0 reads as 2", &voSampleTrip<DispatchCapacityEstimateResultVo>, R"({"scale":2.0})",
         R"({"scale":2})"},
        {"scale as text fails", &voSampleTrip<DispatchCapacityEstimateResultVo>, R"({"scale":"2"})", nullptr},
        {"gap without resources", &voSampleTrip<DispatchGapCandidateVo>, R"({"start":"s"})",
         R"({"start":"s"})"},
        {"unit chain of a non-object fails", &voSampleTrip<DispatchCapacityUnitFactVo>, R"({"chain":[{},1]})",
         nullptr},
        {"known empty tooling stays known", &voSampleTrip<ChangeoverScopeVo>,
         R"({"groupNo":3.0,"tooling":[]})", R"({"groupNo":3,"tooling":[]})"},
        {"unknown tooling stays unknown", &voSampleTrip<ChangeoverScopeVo>, R"({"tooling":null})", "{}"},
        {"basis time as a number fails", &voSampleTrip<ChangeoverBasisVo>, R"({"timeValue":1.5})", nullptr},
        {"stage seconds as a number fails", &voSampleTrip<ChangeoverStageResultVo>, R"({"seconds":0})",
         nullptr},
        {"schema version 1.0", &voSampleTrip<DispatchSourceDocumentVo>, R"({"schemaVersion":1.0})",
         R"({"schemaVersion":1})"},
        {"coverage rows as text fail the document", &voSampleTrip<DispatchSourceDocumentVo>,
         R"({"coverage":[{"rows":"3"}]})", nullptr},
        {"a kind outside the three is kept", &voSampleTrip<DispatchSourceResourceVo>, R"({"kind":"ROBOT"})",
         R"({"kind":"ROBOT"})"},
        {"rounded display amount kept as sent", &voSampleTrip<DispatchSourceQuantityVo>,
         R"({"displayAmount":"3.33","rounded":true})", R"({"displayAmount":"3.33","rounded":true})"},
        {"calendar revision 3.7 reads as 3", &voSampleTrip<CalendarVo>, R"({"revision":3.7,"rules":null})",
         R"({"revision":3})"},
        {"calendar revision as text fails", &voSampleTrip<CalendarVo>, R"({"revision":"3"})", nullptr},
        {"empty rules stay", &voSampleTrip<CalendarVo>, R"({"rules":[]})", R"({"rules":[]})"},
        {"binding expected revision 0", &voSampleTrip<CalendarBindingVo>,
         R"({"expectedRevision":0,"segments":[{"calendarId":"c"}]})",
         R"({"expectedRevision":0,"segments":[{"calendarId":"c"}]})"},
        {"exception ids must be texts", &voSampleTrip<CalendarIntervalVo>, R"({"exceptionIds":["e",2]})",
         nullptr},
        {"unknown members are dropped", &voSampleTrip<CalendarAvailabilityVo>,
         R"({"start":"s","later":{"a":1}})", R"({"start":"s"})"},
        {"lot number is an exact decimal", &voSampleTrip<ScheduleReleaseLotVo>, R"({"number":"12.500"})",
         R"({"number":"12.5"})"},
        {"lot number as a JSON number fails", &voSampleTrip<ScheduleReleaseLotVo>, R"({"number":12.5})",
         nullptr},
        {"lot number that is no decimal fails", &voSampleTrip<ScheduleReleaseLotVo>, R"({"number":"12,5"})",
         nullptr},
        {"request without changes and lot", &voSampleTrip<ScheduleReleaseRequestVo>,
         R"({"requestKey":"k","source":{"runId":"r","phaseKeys":[]}})",
         R"({"requestKey":"k","source":{"runId":"r","phaseKeys":[]}})"},
        {"stage update without end", &voSampleTrip<ScheduleReleaseStageUpdateVo>,
         R"({"id":"s","revision":2})", R"({"id":"s","revision":2})"},
        {"release task cycle as text fails", &voSampleTrip<ScheduleReleaseTaskVo>,
         R"({"externalCycleSeconds":"3600"})", nullptr},
        {"largest integer", &voSampleTrip<CalendarVo>, R"({"revision":9223372036854775807})",
         R"({"revision":9223372036854775807})"},
        {"integer beyond 64 bits fails", &voSampleTrip<CalendarVo>, R"({"revision":9.3e18})", nullptr},
        {"huge exponent fails", &voSampleTrip<CalendarVo>, R"({"revision":1e300})", nullptr},
        {"negative exponent truncates to zero", &voSampleTrip<CalendarVo>, R"({"revision":5e-1})",
         R"({"revision":0})"},
        {"execution time with a blank is written with T and milliseconds",
         [](const QString& json) {
             return JsonWriter::write(
                 TaskSetupExecutionVo::fromJson(JsonReader::parse(json)).toJson()["completedAt"]);
         },
         R"({"completedAt":"2024-05-01 08:30:00"})", R"("2024-05-01T08:30:00.000")"},
        {"execution time that is no date-time fails", &voSampleTrip<TaskSetupExecutionVo>,
         R"({"completedAt":"May 1st"})", nullptr},
        {"change log writes every member", &voSampleTrip<TaskScheduleChangeLogVo>,
         R"({"oldKnown":true,"oldValue":[]})",
         R"({"createByAi":null,"oldKnown":true,"newKnown":null,"id":null,"taskId":null,"baseProcessId":null,)"
         R"("scheduleType":null,"oldValue":[],"newValue":null,"createUserId":null,"createDate":null})"},
    };
    for (const Case& c : cases) {
        if (c.output)
            EXPECT_EQ(voText(c.trip(QString::fromUtf8(c.input))), c.output) << c.name;
        else
            EXPECT_THROW(c.trip(QString::fromUtf8(c.input)), FormatException) << c.name;
    }
}

TEST(VoRecordJson, ReleaseViewsKeepAbsentStagesApartFromEmptyOnes) {
    EXPECT_FALSE(ScheduleReleaseViewVo::fromJson(JsonReader::parse(QStringLiteral("{}"))).stages);
    const auto empty = ScheduleReleaseViewVo::fromJson(JsonReader::parse(QStringLiteral(R"({"stages":[]})")));
    ASSERT_TRUE(empty.stages);
    EXPECT_TRUE(empty.stages->empty());
    const auto lot =
        ScheduleReleaseLotVo::fromJson(JsonReader::parse(QStringLiteral(R"({"number":"12.500"})")));
    EXPECT_EQ(lot.number, Decimal::parse(u"12.5"));
}
