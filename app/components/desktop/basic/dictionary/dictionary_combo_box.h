#pragma once

#include "model/sys/dictionary_vo.h"

#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class DictionaryBLoC;
class QObject;
class RadioButtonGroup;
class VMComboBox;

struct DictionaryComboBoxConfig {
    QString type;
    std::optional<QString> value;
    QString placeholder;
    // Only these values; when given, `filter` is not used.
    std::optional<QSet<QString>> allowedValues;
    std::function<bool(const DictionaryVo&)> filter;
    // The picked entry, none when cleared.
    std::function<void(const std::optional<DictionaryVo>&)> onChanged;
    bool enabled = true;
    bool clearable = false;
    bool isExpanded = false;
    // The dictionaries read; none: the app's state holder above the box, which also loads
    // a dictionary it lacks.
    DictionaryBLoC* dictionaries = nullptr;
};

namespace dictionary_pickers {

// The entries offered, in the server's order.
QList<DictionaryVo> entries(const std::optional<DictionaryEntries>& map,
                            const std::optional<QSet<QString>>& allowedValues,
                            const std::function<bool(const DictionaryVo&)>& filter);

// The holder whose `changed` brings the dictionaries: `given`, else the app's above `context`.
DictionaryBLoC& holder(DictionaryBLoC* given, const QObject* context);
// The dictionary's entries when held (a load starts when the app's holder lacks them).
std::optional<DictionaryEntries> check(DictionaryBLoC* given, const QObject* context, const QString& type);

}  // namespace dictionary_pickers

// One value of a server dictionary in a drop-down. The dictionary is asked for when the
// box is made and fills in when it arrives; the kept value follows the owner's only when
// the owner brings another one.
class DictionaryComboBox : public QWidget {
    Q_OBJECT
public:
    explicit DictionaryComboBox(DictionaryComboBoxConfig config, QWidget* parent = nullptr);
    void setConfig(DictionaryComboBoxConfig config);
    VMComboBox* comboBox() const { return _combo; }
    std::optional<QString> keptValue() const { return _value; }

private:
    void refresh();

    DictionaryComboBoxConfig _config;
    std::optional<QString> _value;
    std::optional<DictionaryEntries> _map;
    VMComboBox* _combo;
};

// The entries of a server dictionary as radio buttons; the first is marked and reported
// when no value is given.
class DictionaryRadioButton : public QWidget {
    Q_OBJECT
public:
    DictionaryRadioButton(QString type, std::optional<QString> value,
                          std::function<void(const std::optional<QString>&)> onChanged,
                          std::function<bool(const DictionaryVo&)> filter = {}, QWidget* parent = nullptr);
    RadioButtonGroup* group() const { return _group; }

private:
    void build(const std::optional<DictionaryEntries>& map);

    QString _type;
    std::optional<QString> _value;
    std::function<void(const std::optional<QString>&)> _onChanged;
    std::function<bool(const DictionaryVo&)> _filter;
    RadioButtonGroup* _group = nullptr;
};

// Stock types above 0 ("biz_stock_type"), as whole numbers.
class StockTypeCommboBox : public DictionaryComboBox {
    Q_OBJECT
public:
    StockTypeCommboBox(qint64 stockType, std::function<void(qint64)> onChanged, QWidget* parent = nullptr);
};

// Every stock type as radio buttons, as whole numbers.
class StockTypeRadioButton : public DictionaryRadioButton {
    Q_OBJECT
public:
    StockTypeRadioButton(qint64 stockType, std::function<void(qint64)> onChanged, QWidget* parent = nullptr);
};
