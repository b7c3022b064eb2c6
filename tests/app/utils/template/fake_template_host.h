#pragma once

#include "model/basic/local/unit_vo.h"
#include "model/biz/item_vo.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"
#include "utils/template/template_host.h"

#include <QHash>
#include <QSet>
#include <memory>

// A template host over real dictionaries; server loads come from tables the test fills,
// and every load is counted.
class FakeTemplateHost : public TemplateHost {
public:
    FakeTemplateHost() {
        _locals.insert(QStringLiteral("item"), &_items);
        _locals.insert(QStringLiteral("unit"), &_units);
        LocalUnitBloc::setAppUnitBloc(&_units);
    }
    ~FakeTemplateHost() override { LocalUnitBloc::setAppUnitBloc(nullptr); }

    LocalBLoC* local(const QString& ns) const override { return _locals.value(ns); }
    LocalUnitBloc& units() const override { return _units; }
    DictionaryBLoC& dictionaries() const override { return _dictionaries; }
    qint64 currentTenantId() const override { return tenantId; }
    bool hasResource(const QString& code) const override { return rights.contains(code); }

    QCoro::Task<DictionaryEntries> dictionaryCheckAwait(QString type) override {
        ++dictionaryLoads;
        if (type.isEmpty())
            throw ArgumentError(QStringLiteral("dickey is empty"));
        if (!serverDictionaries.contains(type))
            throw StateError(QStringLiteral("加载数据字典失败：") + type);
        _dictionaries.update(type, serverDictionaries.value(type));
        co_return serverDictionaries.value(type);
    }

    QCoro::Task<BasicLocalVoPtr> localCheckAwait(QString ns, std::optional<QString> id) override {
        ++historicalLoads;
        if (!id)
            co_return BasicLocalVoPtr();
        if (BasicLocalVoPtr r = _locals.value(ns)->get(id))
            co_return r;
        co_return historical.value(ns + u'/' + *id);
    }

    std::shared_ptr<UnitVo> addUnit(const QString& id, const QString& name, std::optional<QString> refer = {},
                                    std::optional<Decimal> quantity = {}, std::optional<qint64> tenant = {}) {
        auto unit = makeUnit(id, name, std::move(refer), std::move(quantity), tenant.value_or(tenantId));
        _units.map().insert(id, unit);
        return unit;
    }
    std::shared_ptr<UnitVo> makeUnit(const QString& id, const QString& name, std::optional<QString> refer,
                                     std::optional<Decimal> quantity, qint64 tenant) const {
        auto unit = std::make_shared<UnitVo>();
        unit->id = id;
        unit->name = name;
        unit->tenantId = tenant;
        unit->sts = QStringLiteral("Y");
        unit->referUnitId = std::move(refer);
        unit->quantity = std::move(quantity);
        return unit;
    }
    std::shared_ptr<ItemVo> addItem(const QString& id, const QString& name,
                                    std::optional<QString> typeId = {}) {
        auto item = std::make_shared<ItemVo>();
        item->id = id;
        item->name = name;
        item->tenantId = tenantId;
        item->sts = QStringLiteral("Y");
        item->typeId = std::move(typeId);
        _items.map().insert(id, item);
        return item;
    }

    qint64 tenantId = 7;
    QSet<QString> rights;
    QHash<QString, DictionaryEntries> serverDictionaries;
    QHash<QString, BasicLocalVoPtr> historical;  // "ns/id"
    int dictionaryLoads = 0;
    int historicalLoads = 0;

private:
    mutable LocalBLoC _items;
    mutable LocalUnitBloc _units;
    mutable DictionaryBLoC _dictionaries;
    QHash<QString, LocalBLoC*> _locals;
};

inline DictionaryEntries fakeDictionary(std::initializer_list<std::pair<const char*, const char*>> codes) {
    DictionaryEntries out;
    for (const auto& [code, text] : codes) {
        DictionaryVo entry;
        entry.value = QString::fromUtf8(code);
        entry.text = QString::fromUtf8(text);
        out.insert(entry.value, entry);
    }
    return out;
}
