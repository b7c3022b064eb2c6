#include "state/dictionary_bloc.h"

#include <QMetaObject>

namespace {

DictionaryVo dictionaryBLoCEntry(const QString& value, const QString& text, std::optional<QString> webClass,
                                 qint64 orderby) {
    DictionaryVo entry;
    entry.value = value;
    entry.text = text;
    entry.webClass = std::move(webClass);
    entry.orderby = orderby;
    return entry;
}

}  // namespace

DictionaryBLoC::DictionaryBLoC(QObject* parent) : QObject(parent) {
    DictionaryEntries colors;
    colors.insert(QStringLiteral("Y"), dictionaryBLoCEntry(QStringLiteral("Y"), QStringLiteral("已完成"),
                                                           QStringLiteral("font-gray"), 1));
    // Kept as the server defines it: the key "U" carries the value "N".
    colors.insert(QStringLiteral("U"),
                  dictionaryBLoCEntry(QStringLiteral("N"), QStringLiteral("未完成"), std::nullopt, 2));
    _map.insert(QStringLiteral("common_cs_color"), colors);
}

void DictionaryBLoC::update(const QString& type, const DictionaryEntries& entries) {
    _map.insert(type, entries);
    QMetaObject::invokeMethod(
        this, [this, type, entries] { Q_EMIT changed(type, entries); }, Qt::QueuedConnection);
}

QString DictionaryBLoC::getDicText(const QString& type, const QString& value) const {
    if (type.isEmpty() || value.isEmpty())
        return QString();
    const auto dictionary = _map.constFind(type);
    if (dictionary == _map.constEnd())
        return QString();
    const DictionaryVo* entry = dictionary->find(value);
    if (!entry || !entry->text)
        return QString();
    return *entry->text;
}

QString DictionaryBLoC::getDicText(const QString& type, const JsonValue& value) const {
    switch (value.type()) {
        case JsonValue::Type::String:
            return getDicText(type, value.toString());
        case JsonValue::Type::Number:
            return getDicText(type, value.toNumber().text());
        case JsonValue::Type::Bool:
            return getDicText(type, value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        default:
            return QString();
    }
}

bool DictionaryBLoC::startLoading(const QString& type) {
    if (_loading.contains(type))
        return false;
    _loading.insert(type);
    return true;
}
