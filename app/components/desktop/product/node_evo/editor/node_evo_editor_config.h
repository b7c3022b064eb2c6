#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class NodeVo;

enum class NodeEvoEditorCardKind { full, compact };

enum class NodeEvoEditorConfigKind {
    materialType,
    materialSeries,
    itemSpec,
    employeeType,
    team,
    processTemplate,
    processCount,
    partner,
    timeWeight,
};

// One chip of an editor card's configuration row: what it shows and the value it shows it for
// (an id for the dictionary kinds, the text itself for the plain ones). The value is never empty.
struct NodeEvoEditorConfigItem {
    NodeEvoEditorConfigKind kind;
    QString value;

    bool operator==(const NodeEvoEditorConfigItem&) const = default;
};

// The labels shown as chips and those behind the "+N" chip, both in item order.
struct NodeEvoEditorConfigPartition {
    QStringList shown;
    QStringList hidden;
};

namespace NodeEvoEditorConfigResolver {
// The configuration a node's card shows, in display order. A made node with processes shows its
// template or its process count, never both, and then not its employee type and team.
std::vector<NodeEvoEditorConfigItem> resolve(const NodeVo& node);
}  // namespace NodeEvoEditorConfigResolver

// The local dictionary a kind's value is an id of; none for the plain kinds.
std::optional<QString> nodeEvoEditorConfigDictionary(NodeEvoEditorConfigKind kind);
// What a dictionary chip shows while its name is unknown; empty for the plain kinds.
QString nodeEvoEditorConfigFallback(NodeEvoEditorConfigKind kind);

// A dictionary's name for an id, none while the dictionary lacks it.
using NodeEvoDictionaryLookup =
    std::function<std::optional<QString>(const QString& dictionary, const QString& id)>;

// The label of an item: the trimmed dictionary name when there is one, else the fallback.
QString nodeEvoEditorConfigLabel(const NodeEvoEditorConfigItem& item, const NodeEvoDictionaryLookup& lookup);
QStringList nodeEvoEditorConfigLabels(const std::vector<NodeEvoEditorConfigItem>& items,
                                      const NodeEvoDictionaryLookup& lookup);

// "No." and the serial, zero-padded to four digits.
QString formatNodeEvoSerial(qint64 serialNumber);

// One-line text widths per font and label: a card relays its chips on every dictionary change
// and resize, and the labels rarely change between those.
class NodeEvoTextWidthCache {
public:
    double width(const QString& text, const QFont& font);
    qsizetype size() const { return _widths.size(); }

private:
    QHash<QString, double> _widths;
};

// Which labels fit as chips into rowLimit rows of availableWidth, leaving room for the "+N" chip
// of the rest (see the card's chip row). A null cache measures afresh.
NodeEvoEditorConfigPartition partitionNodeEvoEditorLabels(const QStringList& labels, int rowLimit,
                                                          const QFont& chipFont, double horizontalPadding,
                                                          double availableWidth,
                                                          NodeEvoTextWidthCache* cache = nullptr);
