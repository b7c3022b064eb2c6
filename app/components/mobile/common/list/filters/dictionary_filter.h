#pragma once

#include "components/common/search_data/search_vo.h"
#include "model/sys/dictionary_vo.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AppListScaffold;
class MobileFlowLayout;
class QLabel;

// One button per entry of a server dictionary; one pick at a time. Without `onChanged`
// the pick is the condition under its key and a tap searches at once.
class DictionaryFilter : public QWidget {
    Q_OBJECT
public:
    using Picks = std::function<void(const QList<DictionaryVo>&)>;

    DictionaryFilter(QString dictionaryKey, QString key, QString label, Picks onSelect = {},
                     Picks onChanged = {}, SearchVoPtr initialRecord = nullptr, QWidget* parent = nullptr);

    // The entry the record holds, else the dictionary's entry for its value.
    static std::optional<DictionaryVo> currentPick(const SearchVoPtr& record,
                                                   const std::optional<DictionaryEntries>& dictionary);

    void setInitialRecord(SearchVoPtr record);
    QStringList buttonTexts() const;
    std::optional<QString> pickedValue() const;
    bool tap(const QString& value);
    void rebuild();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SearchVoPtr currentRecord();
    std::optional<DictionaryEntries> dictionary() const;

    QString _dictionaryKey;
    QString _key;
    QString _label;
    Picks _onSelect;
    Picks _onChanged;
    SearchVoPtr _initialRecord;
    QPointer<AppListScaffold> _bound;
    MobileFlowLayout* _buttons;
    std::optional<QString> _picked;
};

// A yes/no filter ("AI 创建"): the "common_yon" buttons, stored as a boolean condition.
class BooleanFilter : public QWidget {
    Q_OBJECT
public:
    BooleanFilter(QString key, QString label, AppListScaffold& state, QWidget* parent = nullptr);

    std::optional<bool> value() const { return _value; }
    DictionaryFilter* buttons() const { return _filter; }

private:
    void reread();

    QString _key;
    QString _label;
    AppListScaffold& _state;
    std::optional<bool> _value;
    DictionaryFilter* _filter;
};
