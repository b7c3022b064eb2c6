#pragma once

#include "model/external/external_cycle_vo.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class BasicDataSourceAsync;
class BasicDataTable;
class NodeOperationOpeners;
class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;
class QVBoxLayout;
class SearchDataHolder;
class StockVo;

// How the dialogs ask the user; tests answer in place of the workspace dialogs.
struct ExternalCycleDialogPorts {
    // Opens the editor of a registration (none: a new one); true after a save.
    std::function<QCoro::Task<bool>(QWidget* context, std::optional<ExternalCycleVo> cycle)> edit;
    // Asks before a removal.
    std::function<QCoro::Task<bool>(QWidget* context, QString text)> confirmRemoval;
};

// "供应商与常用周期" / "加工商与常用周期": the trading parties registered for one purchase or
// outsourcing node with their usual cycles; registers, edits and removes them with the
// revision that was read.
class ExternalCycleDialog : public QWidget {
    Q_OBJECT
public:
    ExternalCycleDialog(std::shared_ptr<StockVo> stock, bool mobile, ExternalCycleDialogPorts ports = {},
                        QWidget* parent = nullptr);
    ~ExternalCycleDialog() override;

    bool writable() const;
    QCoro::Task<> refresh(bool more = false);
    QCoro::Task<> edit(std::optional<ExternalCycleVo> cycle);
    QCoro::Task<> remove(ExternalCycleVo cycle);

    QString errorText() const { return _error; }
    const QList<ExternalCycleVo>& cycles() const { return _cycles; }
    qint64 total() const { return _total; }
    bool loading() const { return _loading; }
    BasicDataSourceAsync* source() const { return _source; }

private:
    bool purchaseSide() const;
    void rebuildMobileList();
    void showError();
    QWidget* actions(const ExternalCycleVo& cycle, QWidget* parent);

    std::shared_ptr<StockVo> _stock;
    bool _mobile;
    ExternalCycleDialogPorts _ports;
    std::shared_ptr<SearchDataHolder> _holder;
    BasicDataSourceAsync* _source = nullptr;
    BasicDataTable* _table = nullptr;
    QList<ExternalCycleVo> _cycles;
    qint64 _total = 0;
    bool _loading = false;
    QString _error;
    QLabel* _errorLine = nullptr;
    QWidget* _list = nullptr;
    QVBoxLayout* _listRows = nullptr;
};

// The editor of one registration: "登记对象" for a new party, "修改常用周期" for a cycle.
class CycleEditor : public QWidget {
    Q_OBJECT
public:
    CycleEditor(std::shared_ptr<StockVo> stock, std::optional<ExternalCycleVo> cycle, bool mobile,
                QWidget* parent = nullptr);
    ~CycleEditor() override;

    QCoro::Task<> save();
    QCoro::Task<> reload();
    // A party picked for a new registration.
    void choose(std::optional<QString> traderId);

    QLineEdit* input() const { return _input; }
    QComboBox* unitBox() const { return _unitBox; }
    QString message() const { return _message; }
    QString inputError() const { return _inputError; }
    std::optional<qint64> expectedRevision() const { return _expectedRevision; }
    bool saving() const { return _saving; }
    QPushButton* saveButton() const { return _saveButton; }
    // Called with true after a stored save (the dialog closes with it).
    std::function<void(bool)> onDone;

private:
    bool validate();
    void showState();

    std::shared_ptr<StockVo> _stock;
    std::optional<ExternalCycleVo> _cycle;
    bool _mobile;
    std::optional<QString> _traderId;
    std::optional<qint64> _expectedRevision;
    QString _message;
    QString _inputError;
    bool _saving = false;
    QLineEdit* _input = nullptr;
    QComboBox* _unitBox = nullptr;
    QLabel* _error = nullptr;
    QLabel* _messageLine = nullptr;
    QPushButton* _reload = nullptr;
    QPushButton* _saveButton = nullptr;
    QPushButton* _cancel = nullptr;
    QLabel* _partyError = nullptr;
};

// Opens the list dialog of a node and completes when it is closed.
QCoro::Task<> showExternalCycles(QWidget* context, std::shared_ptr<StockVo> stock, bool mobile = false);
// Lets the node cards' "对方与常用周期" open the registrations of their node.
void registerExternalCycleOpeners(NodeOperationOpeners& openers);
