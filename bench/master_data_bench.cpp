// One keystroke in the product editor's "产品名称": the variants of 4 attributes × 8 values
// are generated again and matched with 4,096 saved variants (shuffled, plus 64 stale ones)
// and handed to the variant table's model. Baseline: the same 4,096 records built without
// matching, into the same model.
#include "bench_size.h"
#include "pages/desktop/basic_local/item_variants.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>

namespace {

struct MasterDataBenchSet {
    QList<ItemAttributeRow> rows;
    QList<ItemVariant> saved;
    QHash<QString, QString> names;
};

// `values` values per attribute, 4 attributes; every combination saved once, shuffled, plus
// 64 saved combinations of values no longer chosen.
MasterDataBenchSet masterDataBenchSet(int values) {
    MasterDataBenchSet set;
    for (int a = 0; a < 4; ++a) {
        QStringList ids;
        for (int v = 0; v < values; ++v) {
            const QString id = QStringLiteral("a%1v%2").arg(a).arg(v);
            ids << id;
            set.names.insert(id, QStringLiteral("值%1-%2").arg(a).arg(v));
        }
        set.rows << ItemAttributeRow{QStringLiteral("attr%1").arg(a), ids};
    }
    const QList<ItemVariant> all = item_variants::generate(QStringLiteral("产品"), set.rows, {});
    int n = 0;
    for (const ItemVariant& v : all) {
        ItemVariant s = v;
        s.id = QStringLiteral("saved-%1").arg(n++);
        set.saved << s;
    }
    for (int i = 0; i < 64; ++i) {
        ItemVariant stale;
        stale.id = QStringLiteral("stale-%1").arg(i);
        stale.name = QStringLiteral("旧变体%1").arg(i);
        stale.attriValIds = {QStringLiteral("gone%1").arg(i), QStringLiteral("a0v0")};
        set.saved << stale;
    }
    QRandomGenerator random(51);
    std::shuffle(set.saved.begin(), set.saved.end(), random);
    return set;
}

int masterDataBenchValues() {
    // 8 values give 4,096 variants; the smoke run takes fewer.
    const int records = benchRecords(4096);
    int values = 1;
    while ((values + 1) * (values + 1) * (values + 1) * (values + 1) <= records)
        ++values;
    return values;
}

void BM_ItemVariantsKeystroke(benchmark::State& state) {
    const MasterDataBenchSet set = masterDataBenchSet(masterDataBenchValues());
    const auto name = [&set](const QString& id) { return set.names.value(id); };
    ItemVariantModel model(name);
    int keystroke = 0;
    for (auto _ : state) {
        const QString itemName = QStringLiteral("产品") + QString::number(keystroke++ % 10);
        QList<ItemVariant> variants = item_variants::generate(itemName, set.rows, name);
        item_variants::compareSaved(variants, set.saved, true, std::nullopt, itemName);
        model.setVariants(std::move(variants));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["variants"] = double(model.rowCount());
}
BENCHMARK(BM_ItemVariantsKeystroke)->Unit(benchmark::kMillisecond);

void BM_ItemVariantsBaselineWithoutMatching(benchmark::State& state) {
    const MasterDataBenchSet set = masterDataBenchSet(masterDataBenchValues());
    const auto name = [&set](const QString& id) { return set.names.value(id); };
    ItemVariantModel model(name);
    int keystroke = 0;
    for (auto _ : state) {
        const QString itemName = QStringLiteral("产品") + QString::number(keystroke++ % 10);
        model.setVariants(item_variants::generate(itemName, set.rows, name));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_ItemVariantsBaselineWithoutMatching)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
