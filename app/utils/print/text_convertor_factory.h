#pragma once

#include "utils/linked_hash_map.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// A named text convertor for printing; the names are all it carries so far.
class TextConvertor {
public:
    virtual ~TextConvertor() = default;
    virtual QString name() const = 0;
};

class DefaultTextConvertor : public TextConvertor {
public:
    QString name() const override { return QStringLiteral("_default"); }
};

class LocalVoTextConvertor : public TextConvertor {
public:
    QString name() const override { return QStringLiteral("vo"); }
};

class DictionaryTextConvertor : public TextConvertor {
public:
    QString name() const override { return QStringLiteral("dictionary"); }
};

class DecimalTextConvertor : public TextConvertor {
public:
    QString name() const override { return QStringLiteral("decimal"); }
};

// The registry of text convertors by name, in the order they were first registered.
// The app's context owns one; it starts with the default convertor, and the home page
// adds the others when it starts (registerHomePageConvertors).
class TextConvertorFactory {
public:
    TextConvertorFactory();

    // Replaces a convertor of the same name in place.
    void registerConvertor(std::shared_ptr<TextConvertor> convertor);
    void registerAll(const QList<std::shared_ptr<TextConvertor>>& convertors);

    std::shared_ptr<TextConvertor> find(const QString& name) const;
    QStringList names() const { return _convertors.keys(); }

private:
    LinkedHashMap<std::shared_ptr<TextConvertor>> _convertors;
};

// The master-data, dictionary and decimal convertors, in that order.
void registerHomePageConvertors(TextConvertorFactory& factory);
