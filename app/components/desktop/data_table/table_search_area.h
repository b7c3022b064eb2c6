#pragma once

#include "components/desktop/data_table/conditions/condition_builder.h"

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

class BasicDataSourceAsync;
class QLineEdit;
class QPushButton;
class TextInput;
class VMCheckBox;
class VMComboBox;

// Opens the multi-condition editor over `conditionProps`, starting from what the holder
// holds; a confirmed (or cleared) dialog writes each copy's builder and condition back into
// the properties and hands them to `onConfirm`. Text form " 更多查询", or an icon with a badge.
class MultiConditionButton : public QPushButton {
    Q_OBJECT
public:
    MultiConditionButton(std::shared_ptr<SearchDataHolder> holder, QList<ConditionPropPtr> conditionProps,
                         std::function<void(const QList<ConditionPropPtr>&)> onConfirm,
                         ConditionInputContext context, bool showBadge = false,
                         std::optional<QString> text = std::nullopt, QWidget* parent = nullptr);

    int count() const { return _count; }
    QCoro::Task<> open();
    // The dialog's content over working copies; exposed for the search area's own tests.
    static QWidget* buildEditor(QList<ConditionPropPtr> copies, ConditionInputContext context,
                                QWidget* parent);

private:
    void refreshLook();

    std::shared_ptr<SearchDataHolder> _holder;
    QList<ConditionPropPtr> _props;
    std::function<void(const QList<ConditionPropPtr>&)> _onConfirm;
    ConditionInputContext _context;
    bool _showBadge;
    std::optional<QString> _text;
    int _count = 0;
};

// The dialog of the multi-condition button: one row per working copy (name, builder
// choice, input); "清空" completes with an empty list, " 查询" with the conditions held.
class MultiCondtionEditor : public QWidget {
    Q_OBJECT
public:
    MultiCondtionEditor(QList<ConditionPropPtr> conditionPropList, ConditionInputContext context,
                        QWidget* parent = nullptr);
    const QList<ConditionPropPtr>& conditionPropList() const { return _props; }
    void chooseBuilder(int row, int builderIndex);
    QList<SearchVoPtr> conditions() const;
    QPushButton* clearButton() const { return _clear; }
    QPushButton* queryButton() const { return _query; }

private:
    void rebuildRow(int row);

    QList<ConditionPropPtr> _props;
    ConditionInputContext _context;
    QList<QWidget*> _inputs;
    QList<class QComboBox*> _choices;
    class QGridLayout* _grid;
    QPushButton* _clear;
    QPushButton* _query;
};

// A text field bound to one wire key; it searches when it loses the focus.
class SearchText : public QWidget {
    Q_OBJECT
public:
    SearchText(std::shared_ptr<SearchDataHolder> holder, QString searchKey, QString name, QString placeholder,
               std::function<void()> onSearch, std::function<void(const QString&)> onChanged = {},
               QWidget* parent = nullptr);
    QLineEdit* lineEdit() const { return _edit; }
    // Takes the holder's value again (a rebuild of the area).
    void syncFromHolder();
    void search();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<SearchDataHolder> _holder;
    QString _key;
    QString _name;
    std::function<void()> _onSearch;
    std::function<void(const QString&)> _onChanged;
    QString _lastValue;
    QLineEdit* _edit;
};

// A dictionary combo bound to one wire key.
QWidget* makeSearchDictionary(std::shared_ptr<SearchDataHolder> holder, QString searchKey, QString name,
                              QString dictionaryKey, QString placeholder, std::function<void()> onSearch,
                              const ConditionInputContext& context,
                              std::optional<QSet<QString>> allowedValues = std::nullopt,
                              QWidget* parent = nullptr);
// A local-record select bound to one wire key.
QWidget* makeSearchLocalVo(std::shared_ptr<SearchDataHolder> holder, QString searchKey, QString name,
                           QString localKey, QString placeholder, std::function<void()> onSearch,
                           const ConditionInputContext& context,
                           std::function<bool(const BasicLocalVo&)> filter = {}, QWidget* parent = nullptr);
// A check box bound to one switch key.
QWidget* makeSearchCheckbox(std::shared_ptr<SearchDataHolder> holder, QString searchKey, QString name,
                            QString trueParame, std::function<void()> onSearch, QWidget* parent = nullptr);

struct TableSearchAreaConfig {
    BasicDataSourceAsync* dataSource = nullptr;
    std::shared_ptr<SearchDataHolder> searchDataHolder;
    std::function<QList<QWidget*>(QWidget* parent)> itemsBuilder;
    std::optional<QList<ConditionPropPtr>> moreConditions;
    std::function<QList<QWidget*>(QWidget* parent)> actions;
    ConditionInputContext context;
};

// The search row above a list table (inline fields, " 搜索", "更多查询", the page's
// buttons) and the conditions in force as removable tags with " 清除".
class TableSearchArea : public QWidget {
    Q_OBJECT
public:
    explicit TableSearchArea(TableSearchAreaConfig config, QWidget* parent = nullptr);

    QPushButton* searchButton() const { return _search; }
    MultiConditionButton* moreButton() const { return _more; }
    QWidget* tagRow() const { return _tagRow; }
    QStringList tagTexts() const;
    QPushButton* clearButton() const { return _clear; }
    void closeTag(const QString& key);

private:
    void rebuildTags();

    TableSearchAreaConfig _config;
    QPushButton* _search;
    MultiConditionButton* _more = nullptr;
    QWidget* _tagRow;
    QWidget* _tags;
    QPushButton* _clear;
    QList<QPointer<SearchText>> _texts;
};
