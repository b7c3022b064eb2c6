#pragma once

#include "model/sys/basic_local_vo.h"
#include "utils/linked_hash_map.h"

#include <QString>
#include <vector>

class BizTagVo;
class ShelfVo;
class TaskVo;
struct MachineTaskLoadVo;

// Insertion-ordered set of texts.
class OrderedTextSet {
public:
    void insert(const QString& text) {
        if (!_index.contains(text)) {
            _index.insert(text, _items.size());
            _items.append(text);
        }
    }
    bool contains(const QString& text) const { return _index.contains(text); }
    qsizetype size() const { return _items.size(); }
    bool isEmpty() const { return _items.isEmpty(); }
    const QStringList& items() const { return _items; }

private:
    QStringList _items;
    QHash<QString, qsizetype> _index;
};

// What the board search highlights. Without keywords nothing is searched and every set is empty.
struct MachineStatusGlobalQueryMatch {
    bool hasKeywords = false;
    OrderedTextSet matchedMachineIds;
    OrderedTextSet matchedShelfIds;
    OrderedTextSet matchedTaskKeys;
    OrderedTextSet matchedTagKeys;
};

// The board search: machines are found through their tasks, shelves through their tags.
// Every word must match (each possibly through another field); matching ignores case.
class MachineStatusGlobalQueryMatcher {
public:
    static MachineStatusGlobalQueryMatch match(const LinkedHashMap<BasicLocalVoPtr>& itemLookup,
                                               const LinkedHashMap<MachineTaskLoadVo>& loadByMachineId,
                                               const QString& query, const std::vector<ShelfVo>& shelves);
    // Trimmed id, else trimmed code; empty when neither.
    static QString taskKeyOf(const TaskVo& task);
    // First of id, tagNo, cardNo that is not blank, trimmed; empty when none.
    static QString tagKeyOf(const BizTagVo& tag);
    // The normalised words of a query, each once.
    static QStringList keywordsOf(const QString& query);
};
