#pragma once

#include "utils/template/async_template_parser.h"
#include "utils/template/template_host.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Where the functions find their host when they run: the standard registration asks
// for the app-wide state holder at each call, a scoped evaluator binds one host.
using TemplateHostSource = std::function<TemplateHostPtr()>;

// Property accessor of local master-data records: "name", "vname" and "id".
QCoro::Task<TemplateValue> localVoAccessor(TemplateValue record, QString property);

// Registers the record accessor and "loadVo", "load", "dict", "dictInt", "amountUnit",
// "numberUnit", "negate" and "abs", in that order, reading the host from `source`.
void registerTemplateFunctions(AsyncTemplateParser& parser, TemplateHostSource source);

// At start-up, before the first screen: the standard functions on the shared evaluator,
// reading the app-wide state holder at each call.
void templateParserInit();

// A strict evaluator for one export whose functions read `host`; its unit functions
// refuse a number whose unit chain they cannot verify.
std::unique_ptr<AsyncTemplateParser> ordinaryExcelParser(TemplateHostPtr host);

// Brings every unit of the chain into the host's unit dictionary, then validates it.
// Throws StateError "Invalid ordinary export unit chain".
QCoro::Task<> ensureOrdinaryExcelUnit(TemplateHostPtr host, std::optional<QString> unitId);
// Validates the chain from the unit dictionary alone; no id passes.
void validateOrdinaryExcelUnit(const TemplateHost& host, const std::optional<QString>& unitId);
// The empty text for no id, else the validated unit's display name.
QString ordinaryExcelUnitName(const TemplateHost& host, const std::optional<QString>& unitId);
