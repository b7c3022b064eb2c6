#pragma once

#include "components/common/search_data/search_vo.h"
#include "components/mobile/common/list/searches/vo_wrap.h"
#include "model/sys/dictionary_vo.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <any>
#include <optional>

class AppListScaffold;
class QLabel;
class QVBoxLayout;
class SearchArrowIcon;

// Picks one entry of a server dictionary in a bottom sheet, optionally among allowed
// values; answers a VoWrap<DictionaryVo> (a tapped row, the pick on confirm, nothing on
// reset).
class SheetDictionary : public QWidget {
    Q_OBJECT
public:
    SheetDictionary(std::optional<DictionaryVo> value, QString dictionaryKey,
                    std::optional<QSet<QString>> allowedValues, QWidget* parent = nullptr);

    // The entries offered, in the dictionary's order.
    QList<DictionaryVo> offered() const;
    QStringList rowTexts() const;
    bool tapRow(const QString& value);
    const std::any& answer() const { return _answer; }
    void reset();
    void confirm();

private:
    void rebuild();
    void close(std::any result);

    std::optional<DictionaryVo> _value;
    QString _dictionaryKey;
    std::optional<QSet<QString>> _allowedValues;
    std::optional<DictionaryEntries> _entries;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    std::any _answer;
};

// The list search on a server-dictionary field: the picked entry's text in blue, or the
// name; a tap opens the dictionary sheet and the pick becomes the condition.
class DictionarySearch : public QWidget {
    Q_OBJECT
public:
    DictionarySearch(QString name, QString dictionaryKey, QString searchKey,
                     AppListScaffold* currentState = nullptr,
                     std::optional<QSet<QString>> allowedValues = std::nullopt,
                     std::optional<double> fontSize = std::nullopt, QWidget* parent = nullptr);

    // The held entry of a condition, else the dictionary's entry for its value.
    static std::optional<DictionaryVo> getValue(const SearchVoPtr& condition,
                                                const std::optional<DictionaryEntries>& dictionary);

    QString labelText() const;
    bool labelIsBlue() const;
    QCoro::Task<> tap();
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bind();
    AppListScaffold& scaffold();
    std::optional<DictionaryEntries> dictionary() const;

    QString _name;
    QString _dictionaryKey;
    QString _searchKey;
    AppListScaffold* _currentState;
    std::optional<QSet<QString>> _allowedValues;
    QPointer<AppListScaffold> _bound;
    QLabel* _label;
    SearchArrowIcon* _arrow;
    bool _blue = false;
};
