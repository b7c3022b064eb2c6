#pragma once

#include "model/biz/change_log_vo.h"

#include <QCoroTask>
#include <QFrame>
#include <QFuture>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BlocProvider;
class ChangeLogDao;
class DictionaryBLoC;
class NodeVo;
class QPushButton;
class QStackedWidget;

// Loads one record's change history once and keeps it; only a failed load can be repeated.
// A reply that arrives after the controller is gone is dropped.
class ChangeLogController : public QObject {
    Q_OBJECT
public:
    using Rows = std::vector<std::shared_ptr<ChangeLogVo>>;
    using Loader = std::function<QCoro::Task<Rows>()>;

    explicit ChangeLogController(Loader loader, QObject* parent = nullptr);
    ~ChangeLogController() override;

    QCoro::Task<> load();
    const Rows& rows() const { return _rows; }
    bool loading() const { return _loading; }
    bool failed() const { return _failed; }
    bool loaded() const { return _loaded; }

Q_SIGNALS:
    // Loading started or ended.
    void changed();

private:
    Loader _loader;
    Rows _rows;
    bool _loading = false;
    bool _failed = false;
    bool _loaded = false;
    std::shared_ptr<bool> _disposed = std::make_shared<bool>(false);
};

// How a change-log value reads; the lookups answer none when they know no name.
struct ChangeLogValueLookups {
    // The duration text of a cycle in seconds.
    std::function<QString(const QString& seconds)> cycleDisplay;
    // The text of a server dictionary entry (asking for the dictionary when it is missing).
    std::function<std::optional<QString>(const QString& dictionaryKey, const QString& value)> dictionaryText;
    // Whether the namespace is a local dictionary, and the record's name there.
    std::function<bool(const QString& ns)> isLocalNamespace;
    std::function<std::optional<QString>(const QString& ns, const QString& id)> localName;
};

// The text shown for one value, before any server lookup of referenced objects: hidden rows
// read "无权限", empty values "（空）", cycles as durations, dictionary values and local records
// by name. Referenced objects that only the server can name read "加载中…" here.
QString changeLogValueText(const ChangeLogVo& row, const std::optional<QString>& value,
                           const ChangeLogValueLookups& lookups);
// Whether the server must be asked for the name of the object a value refers to.
bool changeLogNeedsReference(const ChangeLogVo& row, const std::optional<QString>& value,
                             const ChangeLogValueLookups& lookups);

// What the change-log views reach outside themselves.
struct ChangeLogServices {
    ChangeLogValueLookups lookups;
    // The user's name from the local "user" dictionary; "" when unknown.
    std::function<QString(const QString& userId)> userName;
    // The name of the object the old (or new) value refers to; none when there is none.
    std::function<QFuture<std::optional<QString>>(const std::shared_ptr<ChangeLogVo>& row, bool oldValue)>
        reference;
    // Publishes each server dictionary that arrives; values of a dictionary follow it.
    QPointer<DictionaryBLoC> dictionaries;

    // The app's: the state holder's dictionaries and the change-log reference lookups of `dao`.
    static ChangeLogServices app(BlocProvider& provider, std::shared_ptr<ChangeLogDao> dao);
};

// The column geometry of the change-log table at a width: from 900 on, insets of 10 and
// fixed 160, 115 and 240 with the two value columns sharing the rest; below, insets of 4
// and the proportions 1.4 : 1.0 : 1.7 : 1.7 : 1.7.
struct ChangeLogTableLayout {
    int inset = 10;
    std::array<int, 5> widths{};
};
ChangeLogTableLayout changeLogTableLayout(int width);

// One old or new value; names of referenced objects arrive later.
class ChangeLogValue : public QLabel {
    Q_OBJECT
public:
    ChangeLogValue(std::shared_ptr<ChangeLogVo> row, std::optional<QString> value, bool oldValue,
                   std::shared_ptr<const ChangeLogServices> services, QWidget* parent = nullptr);

private:
    void refresh();
    QCoro::Task<> resolveReference(QFuture<std::optional<QString>> name);

    std::shared_ptr<ChangeLogVo> _row;
    std::optional<QString> _value;
    std::shared_ptr<const ChangeLogServices> _services;
};

// The rows in a scrolling grid: 时间, 操作人, 字段 / 对象, 原值, 新值.
class ChangeLogTable : public QWidget {
    Q_OBJECT
public:
    ChangeLogTable(const ChangeLogController::Rows& rows, std::shared_ptr<const ChangeLogServices> services,
                   QWidget* parent = nullptr);

    // The cells of a row (0 is the header), left to right.
    QList<QWidget*> rowCells(int row) const;
    int rowCount() const { return int(_cells.size()); }
    const ChangeLogTableLayout& layoutNow() const { return _layout; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    class QScrollArea* _scroll;
    QWidget* _grid;
    std::vector<QList<QWidget*>> _cells;
    ChangeLogTableLayout _layout;
};

// The history from the loader in one of four states: a ring while the first load runs,
// "加载变更记录失败" with "重试", "暂无变更记录", or the table (kept during a reload). Loads on creation;
// its controller goes with it.
class ChangeLogBody : public QWidget {
    Q_OBJECT
public:
    ChangeLogBody(ChangeLogController::Loader loader, ChangeLogServices services, bool mobile,
                  QWidget* parent = nullptr);

    ChangeLogController* controller() const { return _controller; }
    // Which body is shown: "loading", "failed", "empty" or "rows".
    QString shownState() const;
    QPushButton* retryButton() const { return _retry; }
    ChangeLogTable* table() const { return _table; }

private:
    void refresh();

    std::shared_ptr<const ChangeLogServices> _services;
    ChangeLogController* _controller;
    QStackedWidget* _states;
    QPushButton* _retry;
    ChangeLogTable* _table = nullptr;
};

// "变更记录": a content dialog with the history and "关闭".
class ChangeLogDialog : public QFrame {
    Q_OBJECT
public:
    ChangeLogDialog(ChangeLogController::Loader loader, ChangeLogServices services,
                    QWidget* parent = nullptr);

    ChangeLogBody* body() const { return _body; }
    ChangeLogController* controller() const { return _body->controller(); }
    QString shownState() const { return _body->shownState(); }
    QPushButton* retryButton() const { return _body->retryButton(); }
    QPushButton* closeButton() const { return _close; }
    ChangeLogTable* table() const { return _body->table(); }

private:
    ChangeLogBody* _body;
    QPushButton* _close;
};

// Opens the history of a product (no node) or of one of its nodes, and ends when the dialog
// closes. A stock row or a node without id opens nothing.
QCoro::Task<> showNodeHistory(QWidget* context, QString productId, std::shared_ptr<const NodeVo> node = {});
