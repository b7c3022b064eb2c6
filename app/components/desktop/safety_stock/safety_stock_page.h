#pragma once

#include "components/common/safety_stock/safety_stock_rules.h"
#include "components/desktop/safety_stock/safety_stock_window.h"
#include "dao/safety_stock_dao.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class BlocProvider;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SafetyStockWriteState;

// A node's type badge and its name line (name, else "实际节点", and the part name).
QWidget* safetyStockNodeLine(const SafetyStockVo& node, QWidget* parent);

// "设置安全库存" of one product node: the server's figures, the long-term value or the
// temporary target to save, ending the active target, the rounds and the change log. An
// unknown save outcome locks the form and offers only "确认保存结果".
class SafetyStockPage : public QWidget {
    Q_OBJECT
public:
    SafetyStockPage(QString nodeId, std::function<void()> onSaved, QWidget* parent = nullptr);
    ~SafetyStockPage() override;

    const std::optional<SafetyStockVo>& current() const { return _current; }
    const SafetyStockDraft& draft() const { return _draft; }
    const std::optional<QString>& message() const { return _message; }
    bool loading() const { return _loading; }
    const std::shared_ptr<SafetyStockWriteState>& writeState();
    bool windowAlive() const { return _window.windowAlive(); }
    bool writable() const;
    bool locked();

    QCoro::Task<> load();
    QCoro::Task<> save(bool confirm = false, bool end = false);
    QCoro::Task<> history(bool reset);
    void setKind(const QString& kind);

    // The button of the bottom bar with that text, or null.
    QPushButton* button(const QString& text) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* summary(QWidget* parent);
    QWidget* form(QWidget* parent);
    QWidget* round(const SafetyStockRoundVo& round, QWidget* parent);
    void openChangeLog();

    QString _nodeId;
    std::function<void()> _onSaved;
    BlocProvider& _provider;
    SafetyStockWindow _window;
    SafetyStockDao _dao;
    std::shared_ptr<SafetyStockWriteState> _writeState;
    std::optional<SafetyStockVo> _current;
    SafetyStockDraft _draft;
    std::optional<QString> _message;
    bool _loading = true;
    bool _historyLoading = false;
    bool _started = false;
    int _loadGeneration = 0;
    QList<SafetyStockRoundVo> _rounds;
    qint64 _historyOffset = 0;
    std::optional<qint64> _historyTotal;
    QWidget* _body = nullptr;
    QVBoxLayout* _column = nullptr;
    QList<QPushButton*> _buttons;
};
