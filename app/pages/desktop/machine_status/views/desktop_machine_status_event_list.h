#pragma once

#include "components/common/search_data/search_vo.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/conditions/condition_builder.h"
#include "model/basic/local/machine_vo.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BasicDataTable;
class SearchDataHolder;
class SearchDataSnapshot;
class TableSearchArea;

// The server-paged, searchable table of recorded machine status events.
class DesktopMachineStatusEventList : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* path = "biz/machine-status/r_event/event_list.ajax";

    // Names of local records and dictionary texts the cells show; empty when unknown.
    struct Lookups {
        std::function<QString(const QString& localKey, const QString& id)> localName;
        std::function<QString(const QString& type, const QString& value)> dictionaryText;
    };

    // `context` serves the search boxes and the cells' names.
    // A saved search replaces the machine preset.
    DesktopMachineStatusEventList(ConditionInputContext context, std::optional<MachineVo> machine,
                                  bool canRead, const SearchDataSnapshot* savedSearch = nullptr,
                                  QWidget* parent = nullptr);
    ~DesktopMachineStatusEventList() override;

    // The list of a saved search for the signed-in user: no preset, read right as it holds now.
    static DesktopMachineStatusEventList* forCurrentUser(
        ConditionInputContext context, const std::function<bool(const QString&)>& hasResource,
        const SearchDataSnapshot& savedSearch, QWidget* parent = nullptr);
    // The nine conditions of "更多查询", in order.
    static QList<ConditionPropPtr> conditions();

    // "simple#machineId" with the machine ("设备") when one is preset; else nothing.
    static QList<SearchVoPtr> initialSearchVos(const std::optional<MachineVo>& machine);
    // The texts of one event row, in column order.
    static QStringList cellsOf(const JsonObject& record, const Lookups& lookups);
    // The row's identity: the record's id, else its machine id, else a hash of the object.
    static QString rowKeyOf(const JsonObject& record);

    BasicDataSourceAsync* source() const { return _source; }
    const std::shared_ptr<SearchDataHolder>& holder() const { return _holder; }
    BasicDataTable* table() const { return _table; }
    TableSearchArea* searchArea() const { return _searchArea; }

private:
    ConditionInputContext _context;
    std::shared_ptr<SearchDataHolder> _holder;
    BasicDataSourceAsync* _source = nullptr;
    TableSearchArea* _searchArea = nullptr;
    BasicDataTable* _table = nullptr;
};
