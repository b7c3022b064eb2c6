#include "pages/desktop/basic_local/item_variants.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <QVector>
#include <algorithm>

namespace {

// Subsets are indexed for lists of at most this many ids; longer lists are compared one by one.
constexpr int itemVariantsIndexedIds = 12;

// Value ids as small numbers, in a list's order or sorted.
using ItemVariantsIds = QVarLengthArray<int, 8>;

quint64 itemVariantsKey(const int* ids, int n) {
    quint64 h = 1469598103934665603ULL;
    for (int i = 0; i < n; ++i) {
        h ^= quint64(quint32(ids[i])) + 0x9E3779B97F4A7C15ULL;
        h *= 1099511628211ULL;
    }
    return h ^ quint64(n);
}

quint64 itemVariantsKey(const ItemVariantsIds& ids) {
    return itemVariantsKey(ids.constData(), int(ids.size()));
}

bool itemVariantsSubset(const ItemVariantsIds& sortedInner, const ItemVariantsIds& sortedOuter) {
    return std::includes(sortedOuter.begin(), sortedOuter.end(), sortedInner.begin(), sortedInner.end());
}

// The saved variants under a key, in saved order, with a cursor past the matched ones at the
// front (matches are never undone, so the cursor only moves on).
struct ItemVariantsPosting {
    QVector<int> indices;
    int cursor = 0;

    template <class Accept>
    int firstUnmatched(const QVector<bool>& matched, Accept accept) {
        while (cursor < indices.size() && matched[indices[cursor]])
            ++cursor;
        for (int k = cursor; k < indices.size(); ++k) {
            if (!matched[indices[k]] && accept(indices[k]))
                return indices[k];
        }
        return -1;
    }
};

// Calls `visit` with every subset of `sorted` of `size` elements, in lexicographic order of positions.
template <class Visit>
void itemVariantsSubsets(const ItemVariantsIds& sorted, int size, Visit visit) {
    const int n = int(sorted.size());
    if (size > n)
        return;
    int pick[itemVariantsIndexedIds + 1];
    int values[itemVariantsIndexedIds + 1];
    for (int i = 0; i < size; ++i)
        pick[i] = i;
    while (true) {
        for (int i = 0; i < size; ++i)
            values[i] = sorted[pick[i]];
        visit(values, size);
        int i = size - 1;
        while (i >= 0 && pick[i] == n - size + i)
            --i;
        if (i < 0)
            return;
        ++pick[i];
        for (int j = i + 1; j < size; ++j)
            pick[j] = pick[j - 1] + 1;
    }
}

// The level and count of a saved variant for a generated one (level 0: no candidate).
std::pair<int, int> itemVariantsLevel(const ItemVariantsIds& g, const ItemVariantsIds& gSorted,
                                      const ItemVariantsIds& s, const ItemVariantsIds& sSorted) {
    if (g == s)
        return {1, int(g.size())};
    if (gSorted == sSorted)
        return {2, int(g.size())};
    if (itemVariantsSubset(sSorted, gSorted))
        return {3, int(s.size())};
    if (itemVariantsSubset(gSorted, sSorted))
        return {4, int(g.size())};
    return {0, 0};
}

}  // namespace

QStringList item_variants::selectedAttributeIds(const QList<ItemAttributeRow>& rows) {
    QStringList ids;
    for (const ItemAttributeRow& row : rows) {
        if (row.attriValIds && !row.attriValIds->isEmpty())
            ids << row.id.value_or(QString());
    }
    return ids;
}

QList<ItemVariant> item_variants::generate(const QString& itemName, const QList<ItemAttributeRow>& rows,
                                           const std::function<QString(const QString&)>& valueName) {
    QList<ItemVariant> out;
    if (itemName.isEmpty())
        return out;
    QList<const QStringList*> lists;
    for (const ItemAttributeRow& row : rows) {
        if (row.attriValIds && !row.attriValIds->isEmpty())
            lists << &*row.attriValIds;
    }
    if (lists.isEmpty())
        return out;
    qsizetype total = 1;
    for (const QStringList* list : lists)
        total *= list->size();
    out.reserve(total);
    QVector<qsizetype> current(lists.size(), 0);
    while (true) {
        ItemVariant variant;
        QStringList names;
        variant.attriValIds.reserve(lists.size());
        for (qsizetype i = 0; i < lists.size(); ++i) {
            const QString& id = lists[i]->at(current[i]);
            variant.attriValIds << id;
            const QString name = valueName ? valueName(id) : QString();
            if (!name.isEmpty())
                names << name;
        }
        variant.name = names.isEmpty() ? itemName : itemName + u'[' + names.join(u',') + u']';
        out << std::move(variant);
        // The last position changes fastest.
        qsizetype i = lists.size() - 1;
        for (; i >= 0; --i) {
            if (++current[i] < lists[i]->size())
                break;
            current[i] = 0;
        }
        if (i < 0)
            break;
    }
    return out;
}

void item_variants::compareSaved(QList<ItemVariant>& generated, const QList<ItemVariant>& saved,
                                 bool attributesSelected, const std::optional<QString>& itemId,
                                 const QString& itemName) {
    if (saved.isEmpty())
        return;
    QHash<QString, int> numbers;
    const auto number = [&numbers](const QStringList& ids) {
        ItemVariantsIds out;
        for (const QString& id : ids) {
            auto it = numbers.find(id);
            if (it == numbers.end())
                it = numbers.insert(id, int(numbers.size()));
            out.append(*it);
        }
        return out;
    };
    const auto sorted = [](ItemVariantsIds ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    QVector<ItemVariantsIds> sIds(saved.size());
    QVector<ItemVariantsIds> sSorted(saved.size());
    QSet<int> savedSizes;
    for (int si = 0; si < saved.size(); ++si) {
        sIds[si] = number(saved[si].attriValIds);
        sSorted[si] = sorted(sIds[si]);
        savedSizes.insert(int(sSorted[si].size()));
    }
    QVector<ItemVariantsIds> gIds(generated.size());
    QVector<ItemVariantsIds> gSorted(generated.size());
    QSet<int> generatedSizes;
    for (int gi = 0; gi < generated.size(); ++gi) {
        gIds[gi] = number(generated[gi].attriValIds);
        gSorted[gi] = sorted(gIds[gi]);
        generatedSizes.insert(int(gSorted[gi].size()));
    }

    // Saved variants by their ids, and by those of their subsets that a generated variant
    // could equal (where it finds its supersets).
    QHash<quint64, ItemVariantsPosting> byKey;
    QHash<quint64, ItemVariantsPosting> bySubset;
    QVector<int> unindexed;
    for (int si = 0; si < saved.size(); ++si) {
        byKey[itemVariantsKey(sSorted[si])].indices << si;
        const int n = int(sSorted[si].size());
        if (n > itemVariantsIndexedIds) {
            unindexed << si;
            continue;
        }
        for (const int size : generatedSizes) {
            if (size < 1 || size >= n)
                continue;
            itemVariantsSubsets(sSorted[si], size, [&](const int* ids, int count) {
                bySubset[itemVariantsKey(ids, count)].indices << si;
            });
        }
    }

    QVector<bool> matched(saved.size(), false);
    for (int gi = 0; gi < generated.size(); ++gi) {
        ItemVariant& g = generated[gi];
        const ItemVariantsIds& gs = gSorted[gi];
        const int n = int(gs.size());
        int winner = -1;
        if (n > itemVariantsIndexedIds || n == 0) {
            // Too many ids to index (or none, which every saved variant holds): one by one.
            int bestLevel = 0;
            int bestCount = -1;
            for (int si = 0; si < saved.size(); ++si) {
                if (matched[si])
                    continue;
                const auto [level, count] = itemVariantsLevel(gIds[gi], gs, sIds[si], sSorted[si]);
                if (level > bestLevel || (level == bestLevel && level > 0 && count > bestCount)) {
                    bestLevel = level;
                    bestCount = count;
                    winner = si;
                }
            }
        } else {
            // Level 4: a saved variant holding every id and more; the count is |g| for all.
            auto it = bySubset.find(itemVariantsKey(gs));
            if (it != bySubset.end())
                winner =
                    it->firstUnmatched(matched, [&](int si) { return itemVariantsSubset(gs, sSorted[si]); });
            for (int si : unindexed) {
                if ((winner < 0 || si < winner) && !matched[si] && itemVariantsSubset(gs, sSorted[si]))
                    winner = si;
            }
            // Level 3: a saved variant holding only some of the ids; the most ids win.
            if (winner < 0) {
                int bestCount = -1;
                for (const int size : savedSizes) {
                    if (size >= n || size < bestCount)
                        continue;
                    itemVariantsSubsets(gs, size, [&](const int* ids, int count) {
                        auto found = byKey.find(itemVariantsKey(ids, count));
                        if (found == byKey.end())
                            return;
                        const int si = found->firstUnmatched(matched, [&](int s) {
                            return sSorted[s].size() == count &&
                                   std::equal(ids, ids + count, sSorted[s].begin());
                        });
                        if (si >= 0 && (count > bestCount || (count == bestCount && si < winner))) {
                            bestCount = count;
                            winner = si;
                        }
                    });
                }
            }
            // Levels 2 and 1: the same ids, another order first.
            if (winner < 0) {
                auto found = byKey.find(itemVariantsKey(gs));
                if (found != byKey.end()) {
                    winner = found->firstUnmatched(
                        matched, [&](int si) { return sSorted[si] == gs && sIds[si] != gIds[gi]; });
                    if (winner < 0)
                        winner = found->firstUnmatched(matched, [&](int si) { return sSorted[si] == gs; });
                }
            }
        }
        if (winner < 0)
            continue;
        matched[winner] = true;
        g.id = saved[winner].id;
        g.userModified = saved[winner].sts != g.sts;
    }

    for (int si = 0; si < saved.size(); ++si) {
        if (matched[si])
            continue;
        const ItemVariant& s = saved[si];
        ItemVariant left;
        left.id = s.id;
        left.attriValIds = s.attriValIds;
        if (attributesSelected || s.id != itemId) {
            left.sts = QStringLiteral("N");
            left.name = s.name;
            left.userModified = s.sts != u"N";
        } else {
            // Without attributes the product itself stays, enabled, under its name.
            left.sts = QStringLiteral("Y");
            left.name = itemName;
            left.userModified = false;
        }
        generated << std::move(left);
    }
}

QString item_variants::stateText(const ItemVariant& variant) {
    QString text = variant.sts == u"Y" ? QStringLiteral("启用") : QStringLiteral("禁用");
    if (!variant.id)
        text += QStringLiteral("(新增)");
    else if (variant.userModified)
        text += QStringLiteral("(变更)");
    return text;
}

// ---- ItemVariantModel ---------------------------------------------------------------------

ItemVariantModel::ItemVariantModel(std::function<QString(const QString&)> valueName, QObject* parent)
    : QAbstractTableModel(parent), _valueName(std::move(valueName)) {}

void ItemVariantModel::setVariants(QList<ItemVariant> variants) {
    beginResetModel();
    _variants = std::move(variants);
    endResetModel();
}

int ItemVariantModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_variants.size());
}

int ItemVariantModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant ItemVariantModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _variants.size())
        return {};
    const ItemVariant& v = _variants[index.row()];
    if (role == chipsRole && index.column() == 1) {
        // One chip per value, in order, even when the value's name is not known (yet).
        QStringList names;
        for (const QString& id : v.attriValIds)
            names << (_valueName ? _valueName(id) : QString());
        return names;
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
        case 0:
            return v.name;
        case 1: {
            // Read only for the rows painted.
            QStringList names;
            for (const QString& id : v.attriValIds) {
                const QString name = _valueName ? _valueName(id) : QString();
                if (!name.isEmpty())
                    names << name;
            }
            return names.join(QStringLiteral("、"));
        }
        default:
            return item_variants::stateText(v);
    }
}

QVariant ItemVariantModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const heads[] = {"产品名称", "变体属性值", "状态"};
    return section >= 0 && section < 3 ? QString::fromUtf8(heads[section]) : QVariant();
}
