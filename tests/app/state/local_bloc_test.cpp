#include "state/local_bloc.h"
#include "app/model/sys/record_test_util.h"
#include "model/basic/local/team_vo.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <memory>

namespace {

std::shared_ptr<TeamVo> makeTeam(std::optional<QString> id, const QString& name,
                                 const QString& sts = QStringLiteral("Y"),
                                 std::optional<qint64> tenantId = std::nullopt) {
    auto team = std::make_shared<TeamVo>();
    team->id = std::move(id);
    team->name = name;
    team->sts = sts;
    team->tenantId = tenantId;
    return team;
}

// Stands in for the sync coordinator: it decides which context is current.
class StandInContextSource final : public LocalCacheProjectionContextSource {
public:
    std::optional<LocalCacheProjectionContext> current;
    std::optional<LocalCacheProjectionContext> currentProjectionContext() const override { return current; }
};

// A dictionary with a recorder of its change stream.
class LocalBLoCTest : public ::testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&dictionary, &LocalBLoC::changed,
                         [this](const BasicLocalVoPtr& r) { events.push_back(r); });
        source.current = context;
    }

    // Delivers the queued change events.
    std::vector<BasicLocalVoPtr> delivered() {
        QCoreApplication::sendPostedEvents();
        return events;
    }

    QStringList ids() const {
        QStringList out;
        for (const auto& entry : dictionary.map())
            out.append(entry.first);
        return out;
    }
    static QStringList names(const LocalBLoC::RecordList& list) {
        QStringList out;
        for (const auto& r : list)
            out.append(r->vname());
        return out;
    }

    LocalBLoC dictionary;
    std::vector<BasicLocalVoPtr> events;
    const LocalCacheProjectionContext context{8, 3};
    StandInContextSource source;
};

TEST_F(LocalBLoCTest, SnapshotInstallsOnlyActiveRecordsWithId) {
    const auto active = makeTeam(QStringLiteral("t1"), QStringLiteral("甲"), QStringLiteral("Y"), 8);
    const bool applied = dictionary.loadTenantSnapshot(
        context, context,
        {active, makeTeam(QStringLiteral("t2"), QStringLiteral("乙"), QStringLiteral("N")),
         makeTeam(std::nullopt, QStringLiteral("丙"))});
    EXPECT_TRUE(applied);
    EXPECT_EQ(ids(), QStringList{QStringLiteral("t1")});
    EXPECT_EQ(dictionary.get(QStringLiteral("t1")), active);  // stored as given, not copied
    EXPECT_TRUE(events.empty()) << "published before the call returned";
    const auto published = delivered();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0], active);
}

TEST_F(LocalBLoCTest, SnapshotReplacesEverythingAndKeepsFirstPositionOfRepeatedIds) {
    dictionary.add(makeTeam(QStringLiteral("old"), QStringLiteral("旧")));
    const auto second = makeTeam(QStringLiteral("a"), QStringLiteral("A2"));
    dictionary.loadTenantSnapshot(context, context,
                                  {makeTeam(QStringLiteral("a"), QStringLiteral("A1")),
                                   makeTeam(QStringLiteral("b"), QStringLiteral("B")), second});
    EXPECT_EQ(ids(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(dictionary.get(QStringLiteral("a")), second);
}

TEST_F(LocalBLoCTest, EmptySnapshotEmptiesWithoutPublishing) {
    dictionary.add(makeTeam(QStringLiteral("t1"), QStringLiteral("甲")));
    delivered();
    events.clear();
    EXPECT_TRUE(dictionary.loadTenantSnapshot(context, context, {}));
    EXPECT_TRUE(dictionary.map().isEmpty());
    EXPECT_TRUE(delivered().empty());
}

TEST_F(LocalBLoCTest, StaleContextsChangeNothing) {
    dictionary.add(makeTeam(QStringLiteral("keep"), QStringLiteral("留")));
    delivered();
    events.clear();
    const auto record = makeTeam(QStringLiteral("new"), QStringLiteral("新"));
    // Another serial, another tenant, or no current context at all.
    const std::optional<LocalCacheProjectionContext> currents[] = {
        LocalCacheProjectionContext{8, 4}, LocalCacheProjectionContext{9, 3}, std::nullopt};
    for (const auto& current : currents) {
        EXPECT_FALSE(dictionary.loadTenantSnapshot(current, context, {record}));
        EXPECT_FALSE(dictionary.applyBatch(current, context, {QStringLiteral("keep")}, {record}));
        EXPECT_FALSE(dictionary.applyHistorical(current, context, record));
    }
    EXPECT_EQ(ids(), QStringList{QStringLiteral("keep")});
    EXPECT_FALSE(dictionary.isHistoryOnly(QStringLiteral("new")));
    EXPECT_TRUE(delivered().empty());
}

TEST_F(LocalBLoCTest, ContextSourceDecidesAtTheMomentOfTheCall) {
    const auto record = makeTeam(QStringLiteral("t1"), QStringLiteral("甲"));
    source.current.reset();
    EXPECT_FALSE(dictionary.loadTenantSnapshot(source, context, {record}));
    EXPECT_TRUE(dictionary.map().isEmpty());

    source.current = context;
    EXPECT_TRUE(dictionary.loadTenantSnapshot(source, context, {record}));
    EXPECT_EQ(ids(), QStringList{QStringLiteral("t1")});

    // The coordinator moved on to a new preparation of the same tenant.
    source.current = LocalCacheProjectionContext{8, 4};
    EXPECT_FALSE(dictionary.applyBatch(source, context, {QStringLiteral("t1")}, {}));
    EXPECT_FALSE(
        dictionary.applyHistorical(source, context, makeTeam(QStringLiteral("h"), QStringLiteral("史"))));
    EXPECT_EQ(ids(), QStringList{QStringLiteral("t1")});
    EXPECT_TRUE(dictionary.applyBatch(source, LocalCacheProjectionContext{8, 4}, {QStringLiteral("t1")}, {}));
    EXPECT_TRUE(dictionary.map().isEmpty());
}

TEST_F(LocalBLoCTest, ForeignRecordInSnapshotLeavesTheOldRecords) {
    dictionary.loadTenantSnapshot(
        context, context, {makeTeam(QStringLiteral("old"), QStringLiteral("旧"), QStringLiteral("Y"), 8)});
    delivered();
    events.clear();
    try {
        dictionary.loadTenantSnapshot(
            context, context,
            {makeTeam(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("Y"), 8),
             makeTeam(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("N"), 7)});
        ADD_FAILURE() << "foreign record accepted";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Local-cache value belongs to another tenant"));
    }
    EXPECT_EQ(ids(), QStringList{QStringLiteral("old")});
    EXPECT_TRUE(delivered().empty());
}

TEST_F(LocalBLoCTest, BatchUpsertsThenEvictsAndPublishesARepresentative) {
    dictionary.loadTenantSnapshot(context, context,
                                  {makeTeam(QStringLiteral("a"), QStringLiteral("A")),
                                   makeTeam(QStringLiteral("b"), QStringLiteral("B"))});
    delivered();
    events.clear();
    const auto a2 = makeTeam(QStringLiteral("a"), QStringLiteral("A2"));
    const auto c = makeTeam(QStringLiteral("c"), QStringLiteral("C"));
    EXPECT_TRUE(dictionary.applyBatch(context, context, {QStringLiteral("b"), QStringLiteral("c")}, {a2, c}));
    // Upserts first, so "c" upserted and evicted in one batch ends up absent.
    EXPECT_EQ(ids(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(dictionary.get(QStringLiteral("a")), a2);
    const auto published = delivered();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0], a2);
}

TEST_F(LocalBLoCTest, BatchEvictions) {
    const auto known = makeTeam(QStringLiteral("k"), QStringLiteral("K"));
    dictionary.loadTenantSnapshot(context, context, {known});
    delivered();
    events.clear();

    EXPECT_TRUE(dictionary.applyBatch(context, context, {QStringLiteral("unknown")}, {}));
    EXPECT_TRUE(delivered().empty()) << "nothing changed, nothing published";

    EXPECT_TRUE(dictionary.applyBatch(context, context, {QStringLiteral("k")}, {}));
    const auto published = delivered();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0], known);
}

TEST_F(LocalBLoCTest, InvalidUpsertFailsKeepsEarlierUpsertsAndSkipsEvictions) {
    dictionary.loadTenantSnapshot(context, context, {makeTeam(QStringLiteral("e"), QStringLiteral("E"))});
    delivered();
    events.clear();
    const auto good = makeTeam(QStringLiteral("g"), QStringLiteral("G"));
    struct Case {
        BasicLocalVoPtr bad;
        QString message;
    };
    const Case cases[] = {
        {makeTeam(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("N")),
         QStringLiteral("Incremental upserts must be active and have an ID")},
        {makeTeam(std::nullopt, QStringLiteral("X")),
         QStringLiteral("Incremental upserts must be active and have an ID")},
        {makeTeam(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("Y"), 7),
         QStringLiteral("Local-cache value belongs to another tenant")},
    };
    for (const Case& c : cases) {
        try {
            dictionary.applyBatch(context, context, {QStringLiteral("e")}, {good, c.bad});
            ADD_FAILURE() << c.message.toStdString();
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(ids(), QStringList({QStringLiteral("e"), QStringLiteral("g")}));
        // The enabled list already holds the stored upsert.
        EXPECT_EQ(names(dictionary.valuesEnabled()), QStringList({QStringLiteral("E"), QStringLiteral("G")}));
    }
    EXPECT_TRUE(delivered().empty());
}

TEST_F(LocalBLoCTest, HistoricalRecordsAreNamedButNotListed) {
    dictionary.loadTenantSnapshot(context, context, {makeTeam(QStringLiteral("a"), QStringLiteral("A"))});
    const auto before = dictionary.valuesEnabled();
    delivered();
    events.clear();

    const auto history = makeTeam(QStringLiteral("h"), QStringLiteral("旧班"), QStringLiteral("Y"), 8);
    EXPECT_TRUE(dictionary.applyHistorical(context, context, history));
    EXPECT_TRUE(dictionary.isHistoryOnly(QStringLiteral("h")));
    EXPECT_EQ(dictionary.getVoName(QStringLiteral("h")), QStringLiteral("旧班"));
    EXPECT_EQ(names(dictionary.valuesEnabled()), QStringList{QStringLiteral("A")});
    EXPECT_EQ(dictionary.valuesEnabled().constData(), before.constData()) << "cache kept";
    ASSERT_EQ(delivered().size(), 1u);

    // Arriving again as an active record lists it.
    EXPECT_TRUE(
        dictionary.applyBatch(context, context, {}, {makeTeam(QStringLiteral("h"), QStringLiteral("新班"))}));
    EXPECT_FALSE(dictionary.isHistoryOnly(QStringLiteral("h")));
    EXPECT_EQ(names(dictionary.valuesEnabled()), QStringList({QStringLiteral("A"), QStringLiteral("新班")}));

    dictionary.applyHistorical(context, context, makeTeam(QStringLiteral("h2"), QStringLiteral("H2")));
    dictionary.add(makeTeam(QStringLiteral("h2"), QStringLiteral("H2")));
    EXPECT_FALSE(dictionary.isHistoryOnly(QStringLiteral("h2")));
    EXPECT_TRUE(names(dictionary.valuesEnabled()).contains(QStringLiteral("H2")));
}

TEST_F(LocalBLoCTest, HistoricalReplacingAListedRecordLeavesTheList) {
    dictionary.loadTenantSnapshot(context, context,
                                  {makeTeam(QStringLiteral("a"), QStringLiteral("A")),
                                   makeTeam(QStringLiteral("b"), QStringLiteral("B"))});
    EXPECT_EQ(dictionary.valuesEnabled().size(), 2);
    dictionary.applyHistorical(context, context, makeTeam(QStringLiteral("a"), QStringLiteral("A")));
    EXPECT_EQ(names(dictionary.valuesEnabled()), QStringList{QStringLiteral("B")});
}

TEST_F(LocalBLoCTest, InvalidHistoricalRecords) {
    const std::pair<BasicLocalVoPtr, QString> cases[] = {
        {makeTeam(std::nullopt, QStringLiteral("X")),
         QStringLiteral("Historical Local-cache value has no ID")},
        {makeTeam(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("Y"), 9),
         QStringLiteral("Historical Local-cache value belongs to another tenant")},
    };
    for (const auto& [record, message] : cases) {
        try {
            dictionary.applyHistorical(context, context, record);
            ADD_FAILURE() << message.toStdString();
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
    EXPECT_TRUE(dictionary.map().isEmpty());
    EXPECT_TRUE(delivered().empty());
}

TEST_F(LocalBLoCTest, AddStoresInactiveRecordsWithoutListingThem) {
    dictionary.add(makeTeam(QStringLiteral("n"), QStringLiteral("停用"), QStringLiteral("N")));
    EXPECT_EQ(dictionary.getVoName(QStringLiteral("n")), QStringLiteral("停用"));
    EXPECT_TRUE(dictionary.valuesEnabled().isEmpty());
    EXPECT_EQ(delivered().size(), 1u);
    EXPECT_THROW(dictionary.add(makeTeam(std::nullopt, QStringLiteral("X"))), ArgumentError);
    EXPECT_THROW(dictionary.add(nullptr), ArgumentError);
}

TEST_F(LocalBLoCTest, EnabledListIsCachedUntilAChange) {
    dictionary.add(makeTeam(QStringLiteral("b"), QStringLiteral("包")));
    dictionary.add(makeTeam(QStringLiteral("a"), QStringLiteral("个")));
    dictionary.add(makeTeam(QStringLiteral("z"), QStringLiteral("Zeta")));
    const auto first = dictionary.valuesEnabled();
    // UTF-16 order: Latin before CJK, 个 (U+4E2A) before 包 (U+5305).
    EXPECT_EQ(names(first),
              QStringList({QStringLiteral("Zeta"), QStringLiteral("个"), QStringLiteral("包")}));
    EXPECT_EQ(dictionary.valuesEnabled().constData(), first.constData());
    dictionary.add(makeTeam(QStringLiteral("c"), QStringLiteral("A")));
    const auto second = dictionary.valuesEnabled();
    EXPECT_NE(second.constData(), first.constData());
    EXPECT_EQ(second.size(), 4);
}

TEST_F(LocalBLoCTest, EnabledValuesFlagAndNames) {
    dictionary.add(makeTeam(QStringLiteral("a"), QStringLiteral("A")));
    EXPECT_TRUE(dictionary.getEnabledValues(true).isEmpty());
    EXPECT_EQ(dictionary.getEnabledValues(false).size(), 1);
    EXPECT_EQ(dictionary.getEnabledValues().size(), 1);
    EXPECT_EQ(dictionary.getVoName(std::nullopt), QString());
    EXPECT_EQ(dictionary.getVoName(QStringLiteral("missing")), QString());
}

TEST_F(LocalBLoCTest, ClearEmptiesSilentlyAndDisposeEndsTheStream) {
    dictionary.applyHistorical(context, context, makeTeam(QStringLiteral("h"), QStringLiteral("H")));
    dictionary.add(makeTeam(QStringLiteral("a"), QStringLiteral("A")));
    delivered();
    events.clear();
    (void)dictionary.valuesEnabled();
    dictionary.clear();
    EXPECT_TRUE(dictionary.map().isEmpty());
    EXPECT_FALSE(dictionary.isHistoryOnly(QStringLiteral("h")));
    EXPECT_TRUE(dictionary.valuesEnabled().isEmpty());
    EXPECT_TRUE(delivered().empty());

    dictionary.add(makeTeam(QStringLiteral("b"), QStringLiteral("B")));
    dictionary.dispose();
    dictionary.add(makeTeam(QStringLiteral("c"), QStringLiteral("C")));
    EXPECT_TRUE(delivered().empty());
    EXPECT_EQ(dictionary.map().size(), 2);
}

TEST_F(LocalBLoCTest, EventsArriveInPublicationOrder) {
    const auto a = makeTeam(QStringLiteral("a"), QStringLiteral("A"));
    const auto b = makeTeam(QStringLiteral("b"), QStringLiteral("B"));
    dictionary.add(a);
    dictionary.applyBatch(context, context, {}, {b});
    dictionary.applyBatch(context, context, {QStringLiteral("a")}, {});
    const auto published = delivered();
    ASSERT_EQ(published.size(), 3u);
    EXPECT_EQ(published[0], a);
    EXPECT_EQ(published[1], b);
    EXPECT_EQ(published[2], a);
}

}  // namespace
