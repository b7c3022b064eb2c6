#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One variant of a product: a combination of attribute values, as generated or as saved.
struct ItemVariant {
    std::optional<QString> id;
    QString name;
    QStringList attriValIds;
    QString sts = QStringLiteral("Y");
    bool userModified = false;
};

// One attribute row of the product editor: the attribute and its chosen values.
struct ItemAttributeRow {
    std::optional<QString> id;
    std::optional<QStringList> attriValIds;
};

namespace item_variants {

// Every combination of one value per row with values, the last row changing fastest: the
// variant's ids in row order and its name, the product's name followed by "[names]" of the
// values that have one (the name alone when none has). Nothing for an empty product name
// (callers keep what they had).
QList<ItemVariant> generate(const QString& itemName, const QList<ItemAttributeRow>& rows,
                            const std::function<QString(const QString& valueId)>& valueName);
// The ids of the rows that take part (rows with values).
QStringList selectedAttributeIds(const QList<ItemAttributeRow>& rows);

// Matches each generated variant with one saved variant not matched yet: the highest level
// wins (4: the saved one holds all of its ids and more; 3: it holds only some of them;
// 2: the same ids in another order; 1: the same ids in order), then the larger count, then
// the earlier saved one. A matched variant takes the saved id and counts as changed when the
// saved one was disabled. Saved variants left over are appended disabled, except, without
// any attribute, the product itself (kept enabled under its name).
void compareSaved(QList<ItemVariant>& generated, const QList<ItemVariant>& saved, bool attributesSelected,
                  const std::optional<QString>& itemId, const QString& itemName);

// The state text of the variant table: "启用"/"禁用" and "(新增)" or "(变更)".
QString stateText(const ItemVariant& variant);

}  // namespace item_variants

// The variant table's rows: name, value names, state. Cells are read, never measured.
class ItemVariantModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Column 1: the value names of the variant's chips, one per value id, in order.
    static constexpr int chipsRole = Qt::UserRole + 1;

    explicit ItemVariantModel(std::function<QString(const QString& valueId)> valueName = {},
                              QObject* parent = nullptr);
    void setVariants(QList<ItemVariant> variants);
    const QList<ItemVariant>& variants() const { return _variants; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::function<QString(const QString&)> _valueName;
    QList<ItemVariant> _variants;
};
