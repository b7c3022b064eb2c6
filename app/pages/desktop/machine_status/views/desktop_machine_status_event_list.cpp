#include "pages/desktop/machine_status/views/desktop_machine_status_event_list.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/data_table/table_search_area.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "utils/app_clock.h"
#include "utils/json_writer.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int machineStatusEventListContentColumn = 6;

QString machineStatusEventListText(const JsonObject& record, QStringView key) {
    const JsonValue value = record.value(key);
    return value.isString() ? value.toString() : QString();
}

QString machineStatusEventListOrDash(const QString& text) {
    return text.trimmed().isEmpty() ? QStringLiteral("-") : text;
}

DataColumn machineStatusEventListColumn(const QString& label, int width) {
    DataColumn column;
    column.label = label;
    column.width = width;
    return column;
}

}  // namespace

QList<SearchVoPtr> DesktopMachineStatusEventList::initialSearchVos(const std::optional<MachineVo>& machine) {
    if (!machine)
        return {};
    return {std::make_shared<LocalSearchVo>(QStringLiteral("simple#machineId"),
                                            std::make_shared<MachineVo>(*machine), QStringLiteral("设备"))};
}

QStringList DesktopMachineStatusEventList::cellsOf(const JsonObject& record, const Lookups& lookups) {
    const auto local = [&](const char* key, QStringView field) {
        const QString id = machineStatusEventListText(record, field);
        return machineStatusEventListOrDash(
            id.isEmpty() || !lookups.localName ? QString() : lookups.localName(QString::fromLatin1(key), id));
    };
    const auto dictionary = [&](const char* type, QStringView field) {
        const QString value = machineStatusEventListText(record, field);
        return value.isEmpty() || !lookups.dictionaryText
                   ? QString()
                   : lookups.dictionaryText(QString::fromLatin1(type), value);
    };
    const JsonValue maintenanceFlag = record.value(u"updateMaintenanceDate");
    const bool byAi = record.value(u"createByAi").isBool() && record.value(u"createByAi").toBool();
    QString creator = local("user", u"createUserId");
    if (byAi && creator != u"-")
        creator += QStringLiteral(" · AI");
    QStringList cells;
    cells << machineStatusEventListOrDash(machineStatusEventListText(record, u"happenTime"))
          << local("machine", u"machineId") << local("managedArea", u"managedAreaId")
          << dictionary("machine_status_event_type", u"eventType")
          << dictionary("machine_status_event_result", u"resultStatus")
          << (maintenanceFlag.isBool() && maintenanceFlag.toBool() ? QStringLiteral("是")
                                                                   : QStringLiteral("否"))
          << machineStatusEventListOrDash(machineStatusEventListText(record, u"content").trimmed())
          << creator + u'\n' +
                 machineStatusEventListOrDash(machineStatusEventListText(record, u"createDate"));
    return cells;
}

QString DesktopMachineStatusEventList::rowKeyOf(const JsonObject& record) {
    for (QStringView key : {QStringView(u"id"), QStringView(u"machineId")}) {
        const QString text = machineStatusEventListText(record, key);
        if (!text.isEmpty())
            return text;
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(JsonWriter::write(JsonValue(record)).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

QList<ConditionPropPtr> DesktopMachineStatusEventList::conditions() {
    return {makeBooleanConditionProp(QStringLiteral("AI 创建"), QStringLiteral("createByAi")),
            makeLocalVoConditionProp(QStringLiteral("managedArea"), QStringLiteral("辖区"),
                                     QStringLiteral("managedAreaId")),
            makeLocalVoConditionProp(QStringLiteral("machine"), QStringLiteral("设备"),
                                     QStringLiteral("machineId")),
            makeDictionaryConditionProp(QStringLiteral("machine_status_event_type"),
                                        QStringLiteral("事件类型"), QStringLiteral("eventType")),
            makeDictionaryConditionProp(QStringLiteral("machine_status_event_result"),
                                        QStringLiteral("事件结果"), QStringLiteral("resultStatus")),
            makeTextConditionProp(QStringLiteral("事件描述"), QStringLiteral("content")),
            makeDateConditionProp(QStringLiteral("发生时间"), QStringLiteral("happenTime")),
            makeLocalVoConditionProp(QStringLiteral("user"), QStringLiteral("登记人"),
                                     QStringLiteral("createUserId")),
            makeDateConditionProp(QStringLiteral("登记时间"), QStringLiteral("createDate"))};
}

DesktopMachineStatusEventList* DesktopMachineStatusEventList::forCurrentUser(
    ConditionInputContext context, const std::function<bool(const QString&)>& hasResource,
    const SearchDataSnapshot& savedSearch, QWidget* parent) {
    const bool canRead = hasResource && hasResource(QStringLiteral("biz_machine_status_event_r"));
    return new DesktopMachineStatusEventList(std::move(context), std::nullopt, canRead, &savedSearch, parent);
}

DesktopMachineStatusEventList::DesktopMachineStatusEventList(ConditionInputContext context,
                                                             std::optional<MachineVo> machine, bool canRead,
                                                             const SearchDataSnapshot* savedSearch,
                                                             QWidget* parent)
    : QWidget(parent)
    , _context(std::move(context))
    , _holder(SearchDataHolder::create({}, initialSearchVos(machine))) {
    setObjectName(QStringLiteral("desktopMachineStatusEventList"));
    if (savedSearch)
        _holder->replaceFromSnapshot(*savedSearch);
    Lookups lookups;
    lookups.localName = [locals = _context.locals](const QString& key, const QString& id) {
        const LocalBLoC* bloc = locals ? locals(key) : nullptr;
        return bloc ? bloc->getVoName(id) : QString();
    };
    lookups.dictionaryText = [dictionaries = QPointer<DictionaryBLoC>(_context.dictionaries)](
                                 const QString& type, const QString& value) {
        return dictionaries ? dictionaries->getDicText(type, value) : QString();
    };
    DataRowsBuilder rows = [lookups](BasicDataSourceAsync&, const std::vector<JsonObject>& records) {
        QList<DataTableRow> out;
        for (const JsonObject& record : records)
            out.append(DataTableRow{record, cellsOf(record, lookups)});
        return out;
    };
    _source =
        new BasicDataSourceAsync(canRead, QString::fromLatin1(path), std::move(rows), _holder, {}, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    TableSearchAreaConfig search;
    search.dataSource = _source;
    search.searchDataHolder = _holder;
    search.context = _context;
    search.moreConditions = conditions();
    search.itemsBuilder = [this, context = _context](QWidget* parent) {
        auto refresh = [source = QPointer<BasicDataSourceAsync>(_source)] {
            if (source)
                source->refreshDatasource();
        };
        // A combo keeps its text's width inside the box: it fills the box but for its clear mark.
        const auto sized = [](QWidget* box, int width) {
            box->setFixedWidth(width);
            if (auto* combo = box->findChild<QComboBox*>())
                combo->setMinimumWidth(width - 24);
            return box;
        };
        return QList<QWidget*>{
            sized(makeSearchLocalVo(_holder, QStringLiteral("simple#managedAreaId"), QStringLiteral("辖区"),
                                    QStringLiteral("managedArea"), QStringLiteral("辖区查询"), refresh,
                                    context, {}, parent),
                  200),
            sized(makeSearchLocalVo(_holder, QStringLiteral("simple#machineId"), QStringLiteral("设备"),
                                    QStringLiteral("machine"), QStringLiteral("设备查询"), refresh, context,
                                    {}, parent),
                  220),
            sized(
                makeSearchDictionary(_holder, QStringLiteral("simple#eventType"), QStringLiteral("事件类型"),
                                     QStringLiteral("machine_status_event_type"), QStringLiteral("事件类型"),
                                     refresh, context, std::nullopt, parent),
                180),
            sized(makeSearchDictionary(_holder, QStringLiteral("simple#resultStatus"),
                                       QStringLiteral("事件结果"),
                                       QStringLiteral("machine_status_event_result"),
                                       QStringLiteral("事件结果"), refresh, context, std::nullopt, parent),
                  180),
            sized(new SearchText(_holder, QStringLiteral("like#content#3"), QStringLiteral("事件描述"),
                                 QStringLiteral("事件描述查询"), refresh, {}, parent),
                  220)};
    };
    _searchArea = new TableSearchArea(search, this);
    column->addWidget(_searchArea);

    BasicDataTableConfig table;
    table.source = _source;
    table.columns = {machineStatusEventListColumn(QStringLiteral("发生时间"), 160),
                     machineStatusEventListColumn(QStringLiteral("设备"), 160),
                     machineStatusEventListColumn(QStringLiteral("辖区"), 120),
                     machineStatusEventListColumn(QStringLiteral("事件类型"), 110),
                     machineStatusEventListColumn(QStringLiteral("事件结果"), 110),
                     machineStatusEventListColumn(QStringLiteral("更新保养日"), 110),
                     machineStatusEventListColumn(QStringLiteral("事件描述"), 0),
                     machineStatusEventListColumn(QStringLiteral("登记信息"), 180)};
    // The description: two lines at most, the whole text as tooltip.
    table.columns[machineStatusEventListContentColumn].cellWidget = [](const DataTableRow& row, int,
                                                                       QWidget* parent) -> QWidget* {
        // Centred in the row like the plain cells beside it.
        auto* cell = new QWidget(parent);
        auto* box = new QVBoxLayout(cell);
        box->setContentsMargins(8, 0, 8, 0);
        auto* label = new QLabel(row.cells.value(machineStatusEventListContentColumn), cell);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        const QString whole = machineStatusEventListText(row.record, u"content").trimmed();
        if (!whole.isEmpty())
            label->setToolTip(whole);
        box->addWidget(label, 0, Qt::AlignVCenter);
        return cell;
    };
    table.hasResource = canRead;
    table.minWidth = 1150;
    table.fontSize = 13;
    table.dataRowHeight = 48;
    _table = new BasicDataTable(table, _context.clock ? *_context.clock : AppClock::system(), this);
    column->addWidget(_table, 1);
}

DesktopMachineStatusEventList::~DesktopMachineStatusEventList() {
    // The table follows the source until it goes: it goes first.
    delete _table;
    _source->dispose();
}
