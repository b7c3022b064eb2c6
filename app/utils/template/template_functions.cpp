#include "utils/template/template_functions.h"

#include "model/basic/local/unit_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"
#include "utils/template/bloc_provider_template_host.h"

#include <QSet>

namespace {

const QString& templateFunctionsChainError() {
    static const QString message = QStringLiteral("Invalid ordinary export unit chain");
    return message;
}

void templateFunctionsArity(const TemplateList& args, const char* name, int min, int max) {
    if (args.size() < min || args.size() > max)
        throw ArgumentError(QStringLiteral("%1 takes %2 to %3 arguments, got %4")
                                .arg(QLatin1StringView(name))
                                .arg(min)
                                .arg(max)
                                .arg(args.size()));
}

std::optional<QString> templateFunctionsId(const TemplateValue& value) {
    if (value.isNull())
        return std::nullopt;
    return value.toText();
}

// A text value read as a decimal; other values unchanged.
TemplateValue templateFunctionsDecimalFromText(const TemplateValue& value) {
    if (const QString* text = value.text())
        return Decimal::parse(*text);
    return value;
}

const Decimal& templateFunctionsRequireDecimal(const TemplateValue& value, const char* name) {
    const Decimal* d = value.decimal();
    if (!d)
        throw ArgumentError(QLatin1StringView(name) + QStringLiteral(" expects a decimal, got ") +
                            value.typeName());
    return *d;
}

int templateFunctionsScale(const TemplateList& args, int index) {
    if (args.size() <= index || args[index].isNull())
        return 4;
    const qint64* scale = args[index].integer();
    if (!scale || *scale < 0 || *scale > 100)
        throw ArgumentError(QStringLiteral("scale must be a whole number from 0 to 100"));
    return static_cast<int>(*scale);
}

bool templateFunctionsShowUnit(const TemplateList& args, int index, bool byDefault) {
    if (args.size() <= index)
        return byDefault;
    const bool* flag = args[index].boolean();
    return flag && *flag;
}

QCoro::Task<TemplateValue> templateLoadVo(TemplateHostPtr host, TemplateList args) {
    templateFunctionsArity(args, "loadVo", 2, 2);
    const std::optional<QString> id = templateFunctionsId(args[1]);
    if (!id)
        co_return TemplateValue();
    const QString ns = args[0].toText();
    LocalBLoC* local = host->local(ns);
    if (!local)
        co_return TemplateValue();
    if (BasicLocalVoPtr record = local->get(id))
        co_return TemplateValue(std::move(record));
    co_return TemplateValue(co_await host->localCheckAwait(ns, id));
}

QCoro::Task<TemplateValue> templateLoad(TemplateHostPtr host, TemplateList args, bool strict) {
    templateFunctionsArity(args, "load", 2, 2);
    if (strict && args[0].toText() == u"unit" && !args[1].isNull()) {
        const std::optional<QString> unitId = templateFunctionsId(args[1]);
        co_await ensureOrdinaryExcelUnit(host, unitId);
    }
    const TemplateValue value = co_await templateLoadVo(host, args);
    const BasicLocalVoPtr record = value.record();
    if (!record)
        co_return TemplateValue(QString());
    if (const auto* unit = dynamic_cast<const UnitVo*>(record.get()))
        co_return TemplateValue(host->units().toViewname(*unit));
    co_return TemplateValue(record->vname());
}

QCoro::Task<TemplateValue> templateDict(TemplateHostPtr host, TemplateList args) {
    templateFunctionsArity(args, "dict", 2, 2);
    if (args[1].isNull())
        co_return TemplateValue(QString());
    const QString* type = args[0].text();
    if (!type)
        throw ArgumentError(QStringLiteral("The dictionary type must be a text"));
    if (!host->dictionaries().map().contains(*type))
        co_await host->dictionaryCheckAwait(*type);
    co_return TemplateValue(host->dictionaries().getDicText(*type, args[1].toText()));
}

// numberUnit and amountUnit of the standard registration.
QCoro::Task<TemplateValue> templateUnitNumber(TemplateHostPtr host, TemplateList args, bool convert) {
    const char* name = convert ? "amountUnit" : "numberUnit";
    templateFunctionsArity(args, name, 2, 4);
    if (args[0].isNull())
        co_return TemplateValue();
    const TemplateValue value = templateFunctionsDecimalFromText(args[0]);
    const std::optional<QString> unitId = templateFunctionsId(args[1]);
    if (!unitId)
        co_return value;
    const int scale = templateFunctionsScale(args, 3);
    Decimal number = templateFunctionsRequireDecimal(value, name);
    if (convert)
        number = host->units().byAmount(number, unitId);
    const Decimal rounded = number.round(scale);
    if (templateFunctionsShowUnit(args, 2, !convert))
        co_return TemplateValue(rounded.toString() + host->units().getVoName(unitId));
    co_return TemplateValue(rounded);
}

// The same, strict: a number is never written against a unit that cannot be verified.
QCoro::Task<TemplateValue> templateStrictUnitNumber(TemplateHostPtr host, TemplateList args, bool convert) {
    const char* name = convert ? "amountUnit" : "numberUnit";
    templateFunctionsArity(args, name, 2, 4);
    if (args[0].isNull())
        co_return TemplateValue();
    const TemplateValue value = templateFunctionsDecimalFromText(args[0]);
    const std::optional<QString> unitId = templateFunctionsId(args[1]);
    if (!unitId)
        throw StateError(QStringLiteral("Missing ordinary export quantity unit"));
    co_await ensureOrdinaryExcelUnit(host, unitId);
    const int scale = templateFunctionsScale(args, 3);
    Decimal number = templateFunctionsRequireDecimal(value, name);
    if (convert)
        number = host->units().byAmount(number, unitId);
    const Decimal rounded = number.round(scale);
    if (templateFunctionsShowUnit(args, 2, !convert))
        co_return TemplateValue(rounded.toString() + ordinaryExcelUnitName(*host, unitId));
    co_return TemplateValue(rounded);
}

TemplateValue templateSign(const TemplateList& args, bool negate) {
    templateFunctionsArity(args, negate ? "negate" : "abs", 1, 1);
    const TemplateValue value = templateFunctionsDecimalFromText(args[0]);
    if (const Decimal* d = value.decimal())
        return negate ? -*d : d->abs();
    if (const qint64* i = value.integer())
        return negate ? -*i : (*i < 0 ? -*i : *i);
    if (const double* r = value.real())
        return negate ? -*r : std::abs(*r);
    return TemplateValue();
}

QCoro::Task<TemplateValue> templateSignTask(TemplateList args, bool negate) {
    co_return templateSign(args, negate);
}

void templateFunctionsRegister(AsyncTemplateParser& parser, TemplateHostSource source, bool strict) {
    parser.registerAccessor<BasicLocalVo>(&localVoAccessor);
    parser.registerMethod(QStringLiteral("loadVo"),
                          [source](TemplateList args) { return templateLoadVo(source(), std::move(args)); });
    parser.registerMethod(QStringLiteral("load"), [source, strict](TemplateList args) {
        return templateLoad(source(), std::move(args), strict);
    });
    const auto dict = [source](TemplateList args) { return templateDict(source(), std::move(args)); };
    parser.registerMethod(QStringLiteral("dict"), dict);
    parser.registerMethod(QStringLiteral("dictInt"), dict);
    parser.registerMethod(QStringLiteral("amountUnit"), [source, strict](TemplateList args) {
        return strict ? templateStrictUnitNumber(source(), std::move(args), true)
                      : templateUnitNumber(source(), std::move(args), true);
    });
    parser.registerMethod(QStringLiteral("numberUnit"), [source, strict](TemplateList args) {
        return strict ? templateStrictUnitNumber(source(), std::move(args), false)
                      : templateUnitNumber(source(), std::move(args), false);
    });
    parser.registerMethod(QStringLiteral("negate"),
                          [](TemplateList args) { return templateSignTask(std::move(args), true); });
    parser.registerMethod(QStringLiteral("abs"),
                          [](TemplateList args) { return templateSignTask(std::move(args), false); });
}

}  // namespace

QCoro::Task<TemplateValue> localVoAccessor(TemplateValue record, QString property) {
    const BasicLocalVoPtr r = record.record();
    if (!r)
        co_return TemplateValue();
    if (property == u"name")
        co_return r->name ? TemplateValue(*r->name) : TemplateValue();
    if (property == u"vname")
        co_return TemplateValue(r->vname());
    if (property == u"id")
        co_return r->id ? TemplateValue(*r->id) : TemplateValue();
    co_return TemplateValue();
}

void registerTemplateFunctions(AsyncTemplateParser& parser, TemplateHostSource source) {
    templateFunctionsRegister(parser, std::move(source), false);
}

void templateParserInit() {
    registerTemplateFunctions(AsyncTemplateParser::shared(),
                              [] { return std::make_shared<BlocProviderTemplateHost>(BlocProvider::of()); });
}

std::unique_ptr<AsyncTemplateParser> ordinaryExcelParser(TemplateHostPtr host) {
    std::unique_ptr<AsyncTemplateParser> parser = AsyncTemplateParser::scoped();
    templateFunctionsRegister(
        *parser, [host] { return host; }, true);
    return parser;
}

QCoro::Task<> ensureOrdinaryExcelUnit(TemplateHostPtr host, std::optional<QString> unitId) {
    QSet<QString> visited;
    std::optional<QString> current = unitId;
    while (current) {
        if (visited.contains(*current))
            throw StateError(templateFunctionsChainError());
        visited.insert(*current);
        BasicLocalVoPtr record = host->units().get(current);
        if (!record) {
            const QString ns = QStringLiteral("unit");
            record = co_await host->localCheckAwait(ns, current);
        }
        const auto unit = std::dynamic_pointer_cast<UnitVo>(record);
        if (!unit || unit->id != current || unit->tenantId != host->currentTenantId())
            throw StateError(templateFunctionsChainError());
        host->units().map().insert(*current, unit);
        current = unit->referUnitId;
    }
    validateOrdinaryExcelUnit(*host, unitId);
}

void validateOrdinaryExcelUnit(const TemplateHost& host, const std::optional<QString>& unitId) {
    QSet<QString> visited;
    std::optional<QString> current = unitId;
    while (current) {
        if (visited.contains(*current))
            throw StateError(templateFunctionsChainError());
        visited.insert(*current);
        const std::shared_ptr<UnitVo> unit = host.units().unit(current);
        if (!unit || unit->id != current || unit->tenantId != host.currentTenantId() || !unit->name ||
            unit->name->isEmpty())
            throw StateError(templateFunctionsChainError());
        if (unit->referUnitId && (!unit->quantity || unit->quantity->signum() <= 0))
            throw StateError(templateFunctionsChainError());
        current = unit->referUnitId;
    }
}

QString ordinaryExcelUnitName(const TemplateHost& host, const std::optional<QString>& unitId) {
    if (!unitId)
        return QString();
    validateOrdinaryExcelUnit(host, unitId);
    return host.units().toViewname(*host.units().unit(unitId));
}
