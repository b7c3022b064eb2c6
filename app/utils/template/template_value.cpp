#include "utils/template/template_value.h"

#include "utils/json_value.h"
#include "utils/json_writer.h"
#include "utils/template/template_pending.h"

#include <QLocale>
#include <cmath>
#include <typeinfo>

TemplateValue TemplateValue::fromJson(const JsonValue& json) {
    switch (json.type()) {
        case JsonValue::Type::Null:
            return {};
        case JsonValue::Type::Bool:
            return json.toBool();
        case JsonValue::Type::Number: {
            const JsonNumber& n = json.toNumber();
            if (n.isInteger())
                return n.toInt();
            return n.toDouble();
        }
        case JsonValue::Type::String:
            return json.toString();
        case JsonValue::Type::Array: {
            auto list = std::make_shared<TemplateList>();
            list->reserve(json.toArray().size());
            for (const JsonValue& item : json.toArray())
                list->append(fromJson(item));
            return TemplateValue(std::move(list));
        }
        case JsonValue::Type::Object: {
            auto map = std::make_shared<TemplateMap>();
            for (const auto& [key, value] : json.toObject())
                map->insert(key, fromJson(value));
            return TemplateValue(std::move(map));
        }
    }
    return {};
}

TemplateValue TemplateValue::map(TemplateMap map) {
    return TemplateValue(std::make_shared<TemplateMap>(std::move(map)));
}

TemplateValue TemplateValue::list(TemplateList list) {
    return TemplateValue(std::make_shared<TemplateList>(std::move(list)));
}

TemplateMapPtr TemplateValue::mapPtr() const {
    const TemplateMapPtr* p = std::get_if<TemplateMapPtr>(&_data);
    return p ? *p : nullptr;
}

TemplateListPtr TemplateValue::listPtr() const {
    const TemplateListPtr* p = std::get_if<TemplateListPtr>(&_data);
    return p ? *p : nullptr;
}

BasicLocalVoPtr TemplateValue::record() const {
    const BasicLocalVoPtr* p = std::get_if<BasicLocalVoPtr>(&_data);
    return p ? *p : nullptr;
}

std::shared_ptr<TemplatePending> TemplateValue::pending() const {
    const auto* p = std::get_if<std::shared_ptr<TemplatePending>>(&_data);
    return p ? *p : nullptr;
}

QString TemplateValue::realText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        // "1e-07" -> "1e-7", "1e+21" stays.
        const qsizetype e = text.indexOf(u'e');
        if (e >= 0) {
            QString mantissa = text.left(e);
            QString exponent = text.mid(e + 1);
            const QChar sign = exponent.at(0);
            QString digits = exponent.mid(1);
            while (digits.size() > 1 && digits.startsWith(u'0'))
                digits.remove(0, 1);
            text = mantissa + u'e' + sign + digits;
        }
        return text;
    }
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

namespace {

void templateValueAppendText(QString& out, const TemplateValue& value, bool quoted) {
    switch (value.kind()) {
        case TemplateValue::Kind::Null:
            out += quoted ? QStringLiteral("null") : QString();
            return;
        case TemplateValue::Kind::Text:
            out += quoted ? JsonWriter::quote(*value.text()) : *value.text();
            return;
        case TemplateValue::Kind::Map: {
            out += u'{';
            bool first = true;
            for (const auto& [key, item] : *value.mapPtr()) {
                if (!first)
                    out += QStringLiteral(", ");
                first = false;
                out += key + QStringLiteral(": ");
                templateValueAppendText(out, item, true);
            }
            out += u'}';
            return;
        }
        case TemplateValue::Kind::List: {
            out += u'[';
            bool first = true;
            for (const TemplateValue& item : *value.listPtr()) {
                if (!first)
                    out += QStringLiteral(", ");
                first = false;
                templateValueAppendText(out, item, true);
            }
            out += u']';
            return;
        }
        default:
            out += value.toText();
            return;
    }
}

}  // namespace

QString TemplateValue::toText() const {
    switch (kind()) {
        case Kind::Null:
            return {};
        case Kind::Text:
            return *text();
        case Kind::Integer:
            return QString::number(*integer());
        case Kind::Real:
            return realText(*real());
        case Kind::Boolean:
            return *boolean() ? QStringLiteral("true") : QStringLiteral("false");
        case Kind::Decimal:
            return decimal()->toString();
        case Kind::DateTime:
            return dateTime()->toString(Qt::ISODateWithMs);
        case Kind::Record: {
            const BasicLocalVoPtr r = record();
            return r ? r->vname() : QString();
        }
        case Kind::Pending:
            return QStringLiteral("Instance of 'Future'");
        case Kind::Map:
        case Kind::List: {
            QString out;
            templateValueAppendText(out, *this, false);
            return out;
        }
    }
    return {};
}

QString TemplateValue::typeName() const {
    switch (kind()) {
        case Kind::Null:
            return QStringLiteral("Null");
        case Kind::Text:
            return QStringLiteral("String");
        case Kind::Integer:
            return QStringLiteral("int");
        case Kind::Real:
            return QStringLiteral("double");
        case Kind::Boolean:
            return QStringLiteral("bool");
        case Kind::Decimal:
            return QStringLiteral("Decimal");
        case Kind::DateTime:
            return QStringLiteral("DateTime");
        case Kind::Map:
            return QStringLiteral("Map");
        case Kind::List:
            return QStringLiteral("List");
        case Kind::Record: {
            const BasicLocalVoPtr r = record();
            return r ? QString::fromLatin1(typeid(*r).name()) : QStringLiteral("Null");
        }
        case Kind::Pending:
            return QStringLiteral("Future");
    }
    return {};
}

TemplateValue TemplateValue::deepCopy() const {
    if (const TemplateMapPtr m = mapPtr()) {
        auto copy = std::make_shared<TemplateMap>();
        for (const auto& [key, item] : *m)
            copy->insert(key, item.deepCopy());
        return TemplateValue(std::move(copy));
    }
    if (const TemplateListPtr l = listPtr()) {
        auto copy = std::make_shared<TemplateList>();
        copy->reserve(l->size());
        for (const TemplateValue& item : *l)
            copy->append(item.deepCopy());
        return TemplateValue(std::move(copy));
    }
    return *this;
}
