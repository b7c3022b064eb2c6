#pragma once

#include "components/desktop/data_table/data_table_cell.h"
#include "model/sys/dictionary_vo.h"
#include "utils/decimal.h"

#include <QSet>
#include <memory>
#include <optional>

class BlocProvider;
class QWidget;

// What painted cells read from the app's dictionaries, as the value views (ShowBasic,
// ShowDic, ShowItemNumber …) show them: ids the local dictionary lacks are asked from history
// once, and the table repaints when a dictionary changes.
class PaintedCellLookups {
public:
    explicit PaintedCellLookups(BlocProvider& provider);

    // Repaints `viewport` whenever a dictionary, a local record or a unit changes.
    void follow(QWidget* viewport) const;

    // A record's display name; none when the local dictionary lacks it (then asked from history).
    std::optional<QString> localName(const QString& ns, const std::optional<QString>& id) const;
    // A server dictionary's entry; none until the dictionary is there (its load is started).
    std::optional<DictionaryVo> dictionaryEntry(const QString& type, const std::optional<QString>& value) const;
    // A dictionary entry's text in its class colour (ShowDic, coloured).
    DataCellRun dictionaryText(const QString& type, const std::optional<QString>& value) const;
    // A dictionary entry as a status chip (ShowStsDic); empty until known.
    DataCellRun dictionaryChip(const QString& type, const std::optional<QString>& value) const;
    // A quantity with its unit's name (ShowItemNumber): the figure, then a derived unit's note.
    DataCellLine itemNumber(const std::optional<Decimal>& number, const std::optional<Decimal>& amount,
                            const std::optional<QString>& unitId, const QColor& color = {}) const;
    // The unit chain of a quantity in a derived unit (ShowItemNumber's tooltip); empty otherwise.
    QString itemNumberToolTip(const std::optional<Decimal>& number, const std::optional<Decimal>& amount,
                              const std::optional<QString>& unitId) const;

private:
    BlocProvider& _provider;
    std::shared_ptr<QSet<QString>> _asked;
};
