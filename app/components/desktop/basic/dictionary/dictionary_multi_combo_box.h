#pragma once

#include "model/sys/dictionary_vo.h"

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class DictionaryBLoC;
class SelectBox;
struct SelectBoxConfig;

struct DictionaryMultiComboBoxConfig {
    QString type;
    std::optional<QStringList> values;
    std::optional<QSet<QString>> allowedValues;
    // The entries of the chosen values, in the order chosen.
    std::function<void(const QList<DictionaryVo>&)> onChanged;
    // The dictionaries read; none: the app's state holder above the box.
    DictionaryBLoC* dictionaries = nullptr;
    QString placeholder;
};

// Several values of a server dictionary as tags over a click-only list. The picks are its
// own; the owner's list replaces them only when the owner brings another list.
class DictionaryMultiComboBox : public QWidget {
    Q_OBJECT
public:
    DictionaryMultiComboBox(DictionaryMultiComboBoxConfig config, AppClock& clock, QWidget* parent = nullptr);
    explicit DictionaryMultiComboBox(DictionaryMultiComboBoxConfig config, QWidget* parent = nullptr);

    void setConfig(DictionaryMultiComboBoxConfig config);
    SelectBox* selectBox() const { return _box; }
    const QStringList& selectedValues() const { return _selected; }
    // Clicks the entry of that value, as the list would.
    void pick(const QString& value);
    void removeTag(const QString& value);

private:
    SelectBoxConfig boxConfig();
    void report();
    void rebuild();

    DictionaryMultiComboBoxConfig _config;
    QStringList _selected;
    std::optional<DictionaryEntries> _map;
    SelectBox* _box = nullptr;
};
