#pragma once

#include "dao/customer_flow_dao.h"
#include "model/sys/common_message.h"
#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppClock;
class CustomerFlowCustomerMemory;
class StandardBatchVo;
class StockAllocationVo;
class StockVo;

enum class CustomerFlowDirection { shipment, customerReturn };

// "CO" for a shipment, "ROT" for a return.
QString customerFlowAllocationType(CustomerFlowDirection direction);
// Shipments are stored as negative stock movements of the node, returns as positive ones.
std::optional<Decimal> customerFlowStoredQuantity(CustomerFlowDirection direction,
                                                  const std::optional<Decimal>& quantity);

struct CustomerFlowEditorOptions {
    std::optional<int> batchLimit;
    CustomerFlowCustomerMemory* customerMemory = nullptr;
    std::optional<qint64> customerMemoryTenantId;
    // The post; CommonDao::doSave unless given.
    std::function<QCoro::Task<CommonMessage>(QString path, JsonValue body)> post;
    // Today's date; the system clock unless given.
    AppClock* clock = nullptr;
};

// The state behind the customer shipment and return screens: the document, its lines,
// the batches each line may choose from, and the post.
class CustomerFlowEditorController : public QObject {
    Q_OBJECT
public:
    using Line = std::shared_ptr<StockAllocationVo>;
    using BatchChoices = std::vector<std::shared_ptr<StandardBatchVo>>;
    using BatchLoader = std::function<QCoro::Task<BatchChoices>(CustomerFlowBatchRequest request)>;

    using Options = CustomerFlowEditorOptions;

    CustomerFlowEditorController(std::vector<Line> lines, BatchLoader loadBatches,
                                 std::optional<QString> customerId, CustomerFlowDirection direction,
                                 std::optional<QString> itemId, std::shared_ptr<StockVo> stockVo,
                                 Options options = {}, QObject* parent = nullptr);
    ~CustomerFlowEditorController() override;

    // The mobile direct pages: one line, the tenant's remembered customer when it is still known.
    static std::unique_ptr<CustomerFlowEditorController> direct(
        BatchLoader loadBatches, const std::function<bool(const QString&)>& isKnownCustomer,
        CustomerFlowCustomerMemory* customerMemory, std::optional<qint64> tenantId,
        CustomerFlowDirection direction, std::optional<QString> itemId, std::shared_ptr<StockVo> stockVo,
        Options options = {});

    CustomerFlowDirection direction() const { return _direction; }
    const std::vector<Line>& allocationList() const { return _lines; }
    const std::optional<QString>& customerId() const { return _customerId; }
    const QString& filledDate() const { return _filledDate; }
    bool submitting() const { return _submitting; }

    QCoro::Task<> initializeBatches();
    // None while the line's choices are loading.
    const BatchChoices* batchListAt(int index) const;
    QCoro::Task<> setCustomer(std::optional<QString> customerId);
    void selectBatch(int index, const std::shared_ptr<StandardBatchVo>& choice);
    void selectBatchId(int index, const std::optional<QString>& batchId);
    void setPrimaryQuantity(int index, const std::optional<Decimal>& quantity,
                            const std::optional<QString>& unitId);
    void setFilledDate(const QString& date);
    JsonObject buildPayload() const;
    // The server's reply, or none when nothing was sent.
    QCoro::Task<std::optional<CommonMessage>> submit(bool valid);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> reloadBatches();
    QCoro::Task<> loadBatchesAt(int index, quint64 generation, std::optional<QString> customer);
    void notify();
    QString today() const;

    CustomerFlowDirection _direction;
    std::shared_ptr<StockVo> _stockVo;
    BatchLoader _loadBatches;
    std::vector<Line> _lines;
    Options _options;
    std::optional<QString> _customerId;
    std::optional<QString> _itemId;
    QString _filledDate;
    bool _submitting = false;
    bool _batchesInitialized = false;
    quint64 _generation = 0;
    bool _disposed = false;
    std::vector<std::optional<BatchChoices>> _batchLists;
};

StockAllocationVo buildDirectCustomerFlowAllocation(CustomerFlowDirection direction,
                                                    const std::optional<QString>& itemId,
                                                    const StockVo& stockVo);
