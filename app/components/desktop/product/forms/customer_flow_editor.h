#pragma once

#include "components/common/customer_flow/customer_flow_editor_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AsyncCommonDialogButton;
class FormDatePicker;
class FormTableView;
class InputUnitNumber2;
class InputUnitPrice;
class QLabel;
class QVBoxLayout;
class StockAllocationVo;
class StockVo;
class TextInput;

// What a host sets up around the shared customer flow lines.
struct CustomerFlowEditorConfig {
    std::shared_ptr<CustomerFlowEditorController> controller;
    // The stock node the lines move (its unit is the lines' base unit).
    std::shared_ptr<const StockVo> stock;
    // Columns before the shared ones: title and flex share.
    QList<std::pair<QString, double>> leadingColumns;
    std::function<QList<QWidget*>(QWidget* parent, const StockAllocationVo& line, int index)> leadingCellsBuilder;
    // A line's batch control over its loaded choices; null: the default picker.
    std::function<QWidget*(QWidget* parent, const StockAllocationVo& line, int index,
                           const CustomerFlowEditorController::BatchChoices& choices)>
        batchSelectorBuilder;
    bool canReadPrice = false;
    bool canWritePrice = false;
    std::optional<QString> preferredBatchId;
    std::function<QWidget*(QWidget* parent)> customerSelectorBuilder;
    std::function<QWidget*(QWidget* parent)> header;
    QString emptyText;
    bool quantityRequired = false;
    // The host's own fields (the customer picker); true when they pass.
    std::function<bool()> validateHost;
    // Redraws the host's parts that follow the lines (the return's stock text).
    std::function<void()> onChanged;
};

// The desktop body of every customer shipment and return: the date, the host's customer
// field and one table row per line, posted through the controller. Completes its workspace
// dialog with true after a successful post.
class CustomerFlowEditor : public QWidget {
    Q_OBJECT
public:
    explicit CustomerFlowEditor(CustomerFlowEditorConfig config, QWidget* parent = nullptr);
    ~CustomerFlowEditor() override;

    CustomerFlowEditorController& controller() const { return *_config.controller; }
    AsyncCommonDialogButton* footer() const { return _footer; }
    FormTableView* table() const { return _table; }
    QLabel* emptyLabel() const { return _empty; }
    InputUnitNumber2* quantityInput(int index) const;
    QWidget* batchCell(int index) const;
    // Validates and hands the lines to the controller; whether they were stored.
    QCoro::Task<bool> submit();
    bool validate();

private:
    struct LineCells {
        QPointer<InputUnitNumber2> quantity;
        QPointer<QWidget> weight;
        QPointer<QWidget> batchHost;
        QPointer<QWidget> batchControl;
        bool batchShown = false;
        CustomerFlowEditorController::BatchChoices shownChoices;
        QPointer<QWidget> priceHost;
        QPointer<InputUnitPrice> price;
        std::optional<QString> priceCustomer;
        QPointer<TextInput> customerItemCode;
    };
    QList<QWidget*> buildRow(QWidget* parent, const std::shared_ptr<StockAllocationVo>& line, int index);
    QWidget* quantityCell(QWidget* parent, const StockAllocationVo& line, int index);
    QWidget* weightCell(QWidget* parent, const std::shared_ptr<StockAllocationVo>& line, int index);
    QWidget* priceCell(QWidget* parent, const std::shared_ptr<StockAllocationVo>& line, int index);
    void refresh();
    void refreshBatch(int index);
    void refreshPrice(int index);
    bool alive() const;
    static std::optional<QString> itemUnit(const StockAllocationVo& line);

    CustomerFlowEditorConfig _config;
    std::optional<QString> _stockUnit;
    std::vector<LineCells> _cells;
    FormDatePicker* _date = nullptr;
    FormTableView* _table = nullptr;
    QLabel* _empty = nullptr;
    AsyncCommonDialogButton* _footer = nullptr;
};

// The content of a workspace dialog holding a customer flow editor: title, body and footer.
QWidget* customerFlowDialogFrame(const QString& title, int maxWidth, CustomerFlowEditor* editor,
                                 QWidget* parent);
