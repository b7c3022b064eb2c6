#include "pages/desktop/basic_local/item_variants.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>

namespace {

ItemVariant itemVariantsSaved(const char* id, QStringList ids, const char* sts = "Y") {
    ItemVariant v;
    v.id = QString::fromUtf8(id);
    v.name = QString::fromUtf8(id);
    v.attriValIds = std::move(ids);
    v.sts = QString::fromUtf8(sts);
    return v;
}

QString itemVariantsName(const QString& id) {
    static const QHash<QString, QString> names{
        {"red", "红"}, {"blue", "蓝"}, {"L", "大"}, {"M", "中"}, {"S", "小"}};
    return names.value(id);
}

// The matching rule read literally: every saved variant scored for every generated one.
void itemVariantsNaive(QList<ItemVariant>& generated, const QList<ItemVariant>& saved) {
    QVector<bool> matched(saved.size(), false);
    const auto contains = [](const QStringList& outer, const QStringList& inner) {
        return std::all_of(inner.begin(), inner.end(), [&](const QString& id) { return outer.contains(id); });
    };
    for (ItemVariant& g : generated) {
        int best = -1, bestLevel = 0, bestCount = -1;
        for (int si = 0; si < saved.size(); ++si) {
            if (matched[si])
                continue;
            const QStringList& s = saved[si].attriValIds;
            QStringList a = g.attriValIds, b = s;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            int level = 0, count = 0;
            if (g.attriValIds == s)
                level = 1, count = int(g.attriValIds.size());
            else if (a == b)
                level = 2, count = int(g.attriValIds.size());
            else if (contains(g.attriValIds, s))
                level = 3, count = int(s.size());
            else if (contains(s, g.attriValIds))
                level = 4, count = int(g.attriValIds.size());
            if (level > bestLevel || (level == bestLevel && level > 0 && count > bestCount))
                best = si, bestLevel = level, bestCount = count;
        }
        if (best >= 0) {
            matched[best] = true;
            g.id = saved[best].id;
        }
    }
}

TEST(ItemVariantsTest, GenerationRunsTheLastAttributeFastestAndNamesWhatHasNames) {
    const QList<ItemAttributeRow> rows{{QStringLiteral("colour"), QStringList{"red", "blue"}},
                                       {QStringLiteral("empty"), QStringList{}},
                                       {QStringLiteral("size"), QStringList{"L", "M", "X"}}};
    const QList<ItemVariant> out = item_variants::generate(QStringLiteral("T恤"), rows, itemVariantsName);
    ASSERT_EQ(out.size(), 6);
    EXPECT_EQ(out[0].attriValIds, (QStringList{"red", "L"}));
    EXPECT_EQ(out[1].attriValIds, (QStringList{"red", "M"}));
    EXPECT_EQ(out[3].attriValIds, (QStringList{"blue", "L"}));
    EXPECT_EQ(out[0].name, QStringLiteral("T恤[红,大]"));
    // A value without a name is in the ids, not in the name.
    EXPECT_EQ(out[2].name, QStringLiteral("T恤[红]"));
    EXPECT_EQ(out[2].sts, QStringLiteral("Y"));
    EXPECT_FALSE(out[2].userModified);
    EXPECT_EQ(item_variants::selectedAttributeIds(rows), (QStringList{"colour", "size"}));
    EXPECT_TRUE(item_variants::generate(QString(), rows, itemVariantsName).isEmpty());
    EXPECT_TRUE(item_variants::generate(QStringLiteral("T恤"), {}, itemVariantsName).isEmpty());
    const QList<ItemAttributeRow> unnamed{{QStringLiteral("a"), QStringList{"x"}}};
    EXPECT_EQ(item_variants::generate(QStringLiteral("T恤"), unnamed, itemVariantsName)[0].name,
              QStringLiteral("T恤"));
}

TEST(ItemVariantsTest, MatchingPrefersSupersetsKeepsIdsAndDisablesWhatIsLeft) {
    struct Case {
        const char* label;
        QList<QStringList> generated;
        QList<ItemVariant> saved;
        QStringList ids;     // per generated variant ("" for new)
        QStringList states;  // of every row after matching
    };
    const Case cases[] = {
        {"red L M S over saved L and M",
         {{"red", "L"}, {"red", "M"}, {"red", "S"}},
         {itemVariantsSaved("v1", {"red", "L"}), itemVariantsSaved("v2", {"red", "M"})},
         {"v1", "v2", ""},
         {"启用", "启用", "启用(新增)"}},
        {"a superset beats an exact match",
         {{"red"}},
         {itemVariantsSaved("exact", {"red"}), itemVariantsSaved("super", {"red", "L"})},
         {"super"},
         {"启用", "禁用(变更)"}},
        {"another order beats the same order",
         {{"red", "L"}},
         {itemVariantsSaved("same", {"red", "L"}), itemVariantsSaved("swapped", {"L", "red"})},
         {"swapped"},
         {"启用", "禁用(变更)"}},
        {"the larger subset wins",
         {{"red", "L", "S"}},
         {itemVariantsSaved("one", {"red"}), itemVariantsSaved("two", {"red", "S"})},
         {"two"},
         {"启用", "禁用(变更)"}},
        {"a disabled saved variant comes back changed; one already off stays quiet",
         {{"red"}},
         {itemVariantsSaved("off", {"red"}, "N"), itemVariantsSaved("gone", {"blue"}, "N")},
         {"off"},
         {"启用(变更)", "禁用"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QList<ItemVariant> generated;
        for (const QStringList& ids : c.generated) {
            ItemVariant v;
            v.attriValIds = ids;
            generated << v;
        }
        item_variants::compareSaved(generated, c.saved, true, QStringLiteral("item"), QStringLiteral("T恤"));
        QStringList ids, states;
        for (int i = 0; i < generated.size(); ++i) {
            if (i < c.generated.size())
                ids << generated[i].id.value_or(QString());
            states << item_variants::stateText(generated[i]);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(states, c.states);
    }
    // Without attributes the product itself stays enabled under its name.
    QList<ItemVariant> none;
    item_variants::compareSaved(none,
                                {itemVariantsSaved("item", {}, "Y"), itemVariantsSaved("v9", {"red"}, "Y")},
                                false, QStringLiteral("item"), QStringLiteral("T恤"));
    ASSERT_EQ(none.size(), 2);
    EXPECT_EQ(none[0].name, QStringLiteral("T恤"));
    EXPECT_EQ(item_variants::stateText(none[0]), QStringLiteral("启用"));
    EXPECT_EQ(item_variants::stateText(none[1]), QStringLiteral("禁用(变更)"));
}

TEST(ItemVariantsTest, TheIndexedMatchingAgreesWithTheRuleReadLiterally) {
    QRandomGenerator random(20261217);
    const QStringList pool{"a", "b", "c", "d", "e", "f", "g"};
    for (int round = 0; round < 200; ++round) {
        const auto pick = [&](int most) {
            QStringList ids;
            const int n = 1 + int(random.bounded(most));
            for (int i = 0; i < n; ++i) {
                const QString id = pool[int(random.bounded(int(pool.size())))];
                if (!ids.contains(id))
                    ids << id;
            }
            return ids;
        };
        QList<ItemVariant> generated, saved;
        for (int i = 0; i < 1 + int(random.bounded(8)); ++i) {
            ItemVariant v;
            v.attriValIds = pick(4);
            generated << v;
        }
        for (int i = 0; i < int(random.bounded(10)); ++i)
            saved << itemVariantsSaved(QByteArray::number(i).constData(), pick(5));
        QList<ItemVariant> fast = generated;
        QList<ItemVariant> slow = generated;
        item_variants::compareSaved(fast, saved, true, std::nullopt, QStringLiteral("x"));
        itemVariantsNaive(slow, saved);
        for (int i = 0; i < generated.size(); ++i)
            ASSERT_EQ(fast[i].id, slow[i].id) << "round " << round << " variant " << i;
    }
}

}  // namespace
