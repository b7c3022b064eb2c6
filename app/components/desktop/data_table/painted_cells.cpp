#include "components/desktop/data_table/painted_cells.h"

#include "components/desktop/basic/item/picture_cache.h"
#include "components/desktop/basic/show_basic.h"
#include "dao/sys_dao.h"
#include "model/basic/local/unit_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/live_data_session.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"

#include <QPointer>
#include <QWidget>

PaintedCellLookups::PaintedCellLookups(BlocProvider& provider)
    : _provider(provider), _asked(std::make_shared<QSet<QString>>()) {}

void PaintedCellLookups::follow(QWidget* viewport) const {
    QPointer<QWidget> target(viewport);
    const auto repaint = [target] {
        if (target)
            target->update();
    };
    QObject::connect(&_provider.dictionaryBLoC(), &DictionaryBLoC::changed, viewport, repaint);
    QObject::connect(&_provider.unitBloc(), &LocalBLoC::changed, viewport, repaint);
    QObject::connect(&PictureCache::instance(), &PictureCache::finished, viewport, repaint);
    for (const char* ns : {"item", "user", "series"})
        if (LocalBLoC* local = _provider.local(QString::fromLatin1(ns)))
            QObject::connect(local, &LocalBLoC::changed, viewport, repaint);
}

std::optional<QString> PaintedCellLookups::localName(const QString& ns, const std::optional<QString>& id) const {
    if (!id)
        return std::nullopt;
    LocalBLoC* local = _provider.local(ns);
    if (!local)
        return std::nullopt;
    if (const BasicLocalVoPtr record = local->get(*id))
        return record->vname();
    // Asked once per table, not on every repaint.
    const QString key = ns + u'/' + *id;
    if (!_asked->contains(key)) {
        _asked->insert(key);
        _provider.session().requestHistorical(ns, *id);
    }
    return std::nullopt;
}

std::optional<DictionaryVo> PaintedCellLookups::dictionaryEntry(const QString& type,
                                                               const std::optional<QString>& value) const {
    if (!value)
        return std::nullopt;
    const std::optional<DictionaryEntries> entries = SysDao::dictionaryCheck(_provider, type);
    const DictionaryVo* entry = entries ? entries->find(*value) : nullptr;
    return entry ? std::optional<DictionaryVo>(*entry) : std::nullopt;
}

DataCellRun PaintedCellLookups::dictionaryText(const QString& type, const std::optional<QString>& value) const {
    DataCellRun run;
    if (const std::optional<DictionaryVo> entry = dictionaryEntry(type, value)) {
        run.text = entry->text.value_or(QString());
        if (entry->webClass && !entry->webClass->isEmpty())
            run.color = show_basic::dicColor(*entry->webClass);
    }
    return run;
}

DataCellRun PaintedCellLookups::dictionaryChip(const QString& type, const std::optional<QString>& value) const {
    DataCellRun run;
    if (const std::optional<DictionaryVo> entry = dictionaryEntry(type, value)) {
        const auto [background, foreground] = show_basic::dicStsColors(entry->webClass.value_or(QString()));
        run.text = entry->text.value_or(QString());
        run.background = background.isValid() ? background : QColor(Qt::transparent);
        run.color = foreground;
        run.pixelSize = 12;
    }
    return run;
}

DataCellLine PaintedCellLookups::itemNumber(const std::optional<Decimal>& number, const std::optional<Decimal>& amount,
                                            const std::optional<QString>& unitId, const QColor& color) const {
    const show_basic::ItemNumberText shown = show_basic::itemNumberText(
        &_provider.unitBloc(), number, amount, unitId, std::nullopt, true, QStringLiteral("0"), 4);
    DataCellRun figure;
    figure.text = shown.text;
    figure.color = color;
    if (!shown.withUnit)
        return {figure};
    LocalUnitBloc& units = _provider.unitBloc();
    const std::shared_ptr<UnitVo> unit = units.unit(unitId);
    if (unit && show_basic::isDerivedBaseUnit(*unit)) {
        figure.text += unit->name.value_or(QString());
        DataCellRun note;
        note.text = units.toConvertRefer(*unit);
        note.color = color;
        note.pixelSize = 12;
        return {figure, note};
    }
    figure.text += unit ? unit->vname() : QString();
    if (!unit && unitId)
        localName(QStringLiteral("unit"), unitId);
    return {figure};
}

QString PaintedCellLookups::itemNumberToolTip(const std::optional<Decimal>& number,
                                              const std::optional<Decimal>& amount,
                                              const std::optional<QString>& unitId) const {
    const show_basic::ItemNumberText shown = show_basic::itemNumberText(
        &_provider.unitBloc(), number, amount, unitId, std::nullopt, true, QStringLiteral("0"), 4);
    if (!shown.value)
        return {};
    const QStringList lines = show_basic::unitChainLines(_provider.unitBloc(), unitId, *shown.value);
    if (lines.isEmpty())
        return {};
    return QStringLiteral("ⓘ ") + lines[0] + QStringLiteral("\n\nⓘ ") + lines[1];
}
