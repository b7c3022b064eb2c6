#pragma once

#include "model/sys/dictionary_vo.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class QToolButton;
class SearchDataHolder;

struct DictionaryFlyoutConfig {
    QString type;
    std::optional<QString> value;
    // The choice that removes the filter ("全部").
    QString allLabel = QStringLiteral("全部");
    std::function<void(const std::optional<DictionaryVo>&)> onChanged;
};

// A compact drop-down button over a server dictionary with an "all" choice, for list
// filters. Hidden while the dictionary has no entries.
class DictionaryFlyout : public QWidget {
    Q_OBJECT
public:
    explicit DictionaryFlyout(DictionaryFlyoutConfig config, QWidget* parent = nullptr);
    void setConfig(DictionaryFlyoutConfig config);

    QToolButton* button() const { return _button; }
    QMenu* menu() const { return _menu; }
    const std::optional<QString>& currentValue() const { return _value; }
    QString title() const;
    // Chooses as the menu would; none is the "all" choice.
    void choose(const std::optional<QString>& value);

private:
    void refresh();
    void openMenu();

    DictionaryFlyoutConfig _config;
    std::optional<QString> _value;
    std::optional<DictionaryEntries> _map;
    QToolButton* _button;
    QMenu* _menu;
};

struct FlyoutDictionaryConfig {
    QString searchKey = QStringLiteral("simple#type");
    QString label = QStringLiteral("类型");
    QString dictionaryKey = QStringLiteral("basic_node_type");
    SearchDataHolder* holder = nullptr;
    // The page reloads its list.
    std::function<void()> onChanged;
    QString allLabel = QStringLiteral("全部");
};

// A dictionary flyout bound to one condition of a list page's search holder: it shows the
// held condition and stores the choice there.
class FlyoutDictionary : public QWidget {
    Q_OBJECT
public:
    explicit FlyoutDictionary(FlyoutDictionaryConfig config, QWidget* parent = nullptr);
    DictionaryFlyout* flyout() const { return _flyout; }

private:
    std::optional<QString> heldValue() const;
    DictionaryFlyoutConfig flyoutConfig();

    FlyoutDictionaryConfig _config;
    QPointer<SearchDataHolder> _holder;
    DictionaryFlyout* _flyout;
};
