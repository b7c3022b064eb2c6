#pragma once

#include <QString>

class AbstractCustomizeVo;
class DictionaryBLoC;
class PropDefineVo;
class QWidget;

// The custom property of type "dictionary": its value is the code of one entry of the server
// dictionary that the definition's `parameter` names.
class DictionaryPropBuilder {
public:
    explicit DictionaryPropBuilder(DictionaryBLoC& dictionaries) : _dictionaries(dictionaries) {}

    // The entry's text (kept current with the dictionary), or nothing. A value stored as a
    // number or flag is looked up by its text form instead of failing the cell.
    QWidget* toView(const PropDefineVo& definition, const AbstractCustomizeVo& record, QWidget* parent) const;
    // A clearable combo over the dictionary; a pick writes the code into the record, a clear
    // removes the property.
    QWidget* toFormWidget(const PropDefineVo& definition, AbstractCustomizeVo& record, QWidget* parent) const;
    // The text form of the value under the definition's key (empty when absent).
    static QString codeOf(const PropDefineVo& definition, const AbstractCustomizeVo& record);

private:
    DictionaryBLoC& _dictionaries;
};
