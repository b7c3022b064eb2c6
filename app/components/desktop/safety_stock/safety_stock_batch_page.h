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
class ItemVo;
class QPushButton;
class QVBoxLayout;
class SafetyStockWriteState;

// "批量设置安全库存": up to 100 products, each set on its real end node, all stored in one
// request as long-term values or as temporary targets.
class SafetyStockBatchPage : public QWidget {
    Q_OBJECT
public:
    SafetyStockBatchPage(std::shared_ptr<ItemVo> product, std::function<void()> onSaved, QWidget* parent = nullptr);
    ~SafetyStockBatchPage() override;

    const QList<SafetyStockBatchRow>& rows() const { return _rows; }
    const QString& settingKind() const { return _settingKind; }
    const std::optional<QString>& message() const { return _message; }
    const std::shared_ptr<SafetyStockWriteState>& writeState();
    bool windowAlive() const { return _window.windowAlive(); }
    bool locked();
    bool compact() const;

    QCoro::Task<> select(int row, std::shared_ptr<ItemVo> product);
    QCoro::Task<> save(bool confirm = false);
    void setKind(const QString& kind);
    void insertRow(int after);
    void removeRow(int row);
    void reloadAll();
    // The quantity or dates of a row, as its cells set them.
    SafetyStockBatchRow& row(int index) { return _rows[index]; }

    QPushButton* button(const QString& text) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void rebuildSoon();
    QWidget* table(QWidget* parent);
    QWidget* nodeCell(int index, QWidget* parent);
    QWidget* quantityCell(int index, QWidget* parent);
    QWidget* temporaryCells(int index, QWidget* parent, bool stacked);

    std::shared_ptr<ItemVo> _product;
    std::function<void()> _onSaved;
    BlocProvider& _provider;
    SafetyStockWindow _window;
    SafetyStockDao _dao;
    std::shared_ptr<SafetyStockWriteState> _writeState;
    QList<SafetyStockBatchRow> _rows;
    // One key per row, so a read finds its row after rows were added or removed.
    QList<int> _rowKeys;
    int _nextKey = 0;
    QString _settingKind = QStringLiteral("LONG_TERM");
    std::optional<QString> _message;
    bool _started = false;
    bool _builtCompact = false;
    bool _rebuildPending = false;
    QWidget* _body = nullptr;
    QVBoxLayout* _column = nullptr;
    QList<QPushButton*> _buttons;
};
