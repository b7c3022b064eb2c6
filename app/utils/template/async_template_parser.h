#pragma once

#include "utils/template/template_value.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

// A function templates may call: positional arguments in, a value (or a pending one) out.
using TemplateMethod = std::function<QCoro::Task<TemplateValue>(TemplateList args)>;
// Reads a property of a value that is not a map.
using TemplateAccessor = std::function<QCoro::Task<TemplateValue>(TemplateValue value, QString property)>;

// The evaluator of the template expression language: "{{ … }}" placeholders in a text,
// alternatives joined by "??", property chains, calls of registered functions with
// concurrently evaluated arguments, quoted texts without escapes and plain numbers.
//
// A lenient evaluator (the process's shared one) turns an unknown function, a failing
// function and a failing accessor into nothing with a diagnostic line; a strict one
// (scoped to one job) lets the same situations fail the job.
class AsyncTemplateParser {
public:
    explicit AsyncTemplateParser(bool strict = false) : _strict(strict) {}

    // The process's shared lenient evaluator. Start-up fills its tables once
    // (templateParserInit) before any template is rendered; they are not changed later.
    static AsyncTemplateParser& shared();
    // A strict evaluator with copies of the shared evaluator's tables as they are now.
    static std::unique_ptr<AsyncTemplateParser> scoped();

    bool strict() const { return _strict; }

    // Replaces every placeholder with the text form of its value, left to right.
    QCoro::Task<QString> render(QString templateText, TemplateValue data) const;
    // Evaluates one expression (without braces) against the data.
    QCoro::Task<TemplateValue> evalExpression(QString expression, TemplateValue data) const;

    void registerMethod(const QString& name, TemplateMethod method);
    // The accessor for records of type T and the types derived from it.
    template <class T>
    void registerAccessor(TemplateAccessor accessor) {
        registerAccessor(
            std::type_index(typeid(T)),
            [](const BasicLocalVo* record) { return dynamic_cast<const T*>(record) != nullptr; },
            std::move(accessor));
    }

    bool hasMethod(const QString& name) const { return _methods.contains(name); }
    QStringList methodNames() const { return _methodOrder; }
    int accessorCount() const { return static_cast<int>(_accessors.size()); }

private:
    struct AccessorEntry {
        std::type_index type;
        std::function<bool(const BasicLocalVo*)> matches;
        TemplateAccessor accessor;
    };

    void registerAccessor(std::type_index type, std::function<bool(const BasicLocalVo*)> matches,
                          TemplateAccessor accessor);
    QCoro::Task<TemplateValue> evalChain(QString chain, TemplateValue data) const;
    QCoro::Task<TemplateValue> call(QString name, QString argumentText, TemplateValue data) const;
    QCoro::Task<TemplateValue> property(TemplateValue value, QString name) const;

    bool _strict;
    QHash<QString, TemplateMethod> _methods;
    QStringList _methodOrder;
    std::vector<AccessorEntry> _accessors;
};

// Awaits a pending value (again and again, should it resolve to another pending one).
QCoro::Task<TemplateValue> resolveTemplateValue(TemplateValue value);
