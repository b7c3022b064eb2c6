#pragma once

#include "utils/json_value.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class AppClock;
class AppListScaffold;
class QToolButton;
class StockAllocationVo;

// The four mobile movement lists.
enum class AllocCardKind { all, outsource, purchase, product };

struct AllocCardPageArgs {
    AllocCardKind kind = AllocCardKind::all;
    // The all-movements list: fixed parameters given by the opener.
    std::optional<JsonObject> initialParames;
    std::optional<QString> taskId;
    // The production list: its title and type codes.
    QString title;
    QStringList allocTypes;
};

namespace alloc_card {
// The fixed request parameters of a list.
JsonObject fixedParameters(const AllocCardPageArgs& args);
QString listKey(AllocCardKind kind);
QString listType(AllocCardKind kind);
QString title(const AllocCardPageArgs& args);
// Whether a card of the list edits its processing record.
bool feedbackEditable(AllocCardKind kind, const StockAllocationVo& record);
}  // namespace alloc_card

// The purchase list's main search box: node names, stored trimmed under
// "like#nodeStock.name#3" as the user types; "查询" and the keyboard's search reload.
class NodeNameSearch : public QWidget {
    Q_OBJECT
public:
    explicit NodeNameSearch(AppListScaffold& listState, QWidget* parent = nullptr);
    QLineEdit* field() const { return _controller; }
    QToolButton* clearButton() const { return _clear; }
    QString currentKeyword() const;
    void setKeyword(const QString& text);
    void syncKeyword();

private:
    AppListScaffold& _state;
    QLineEdit* _controller;
    QToolButton* _clear;
};

// A mobile list of stock movements as cards over the list scaffold.
class AllocCardPage : public QWidget {
    Q_OBJECT
public:
    AllocCardPage(AllocCardPageArgs args, AppClock& clock, QWidget* parent = nullptr);
    const AllocCardPageArgs& args() const { return _args; }
    AppListScaffold* scaffold() const { return _scaffold; }
    bool hasRight() const { return _hasRight; }

private:
    AllocCardPageArgs _args;
    bool _hasRight;
    AppListScaffold* _scaffold = nullptr;
};
