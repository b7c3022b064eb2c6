#include "components/common/customer_flow/customer_flow_editor_controller.h"

#include "dao/common_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "services/customer_flow/customer_flow_customer_memory.h"
#include "utils/app_clock.h"
#include "utils/async.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QPointer>

namespace {

const QString kCustomerFlowSavePath = QStringLiteral("biz/allocation/sw/send_orders.do");

}  // namespace

QString customerFlowAllocationType(CustomerFlowDirection direction) {
    return direction == CustomerFlowDirection::shipment ? QStringLiteral("CO") : QStringLiteral("ROT");
}

std::optional<Decimal> customerFlowStoredQuantity(CustomerFlowDirection direction,
                                                  const std::optional<Decimal>& quantity) {
    if (!quantity)
        return std::nullopt;
    return direction == CustomerFlowDirection::shipment ? -*quantity : *quantity;
}

StockAllocationVo buildDirectCustomerFlowAllocation(CustomerFlowDirection direction,
                                                    const std::optional<QString>& itemId,
                                                    const StockVo& stockVo) {
    StockAllocationVo line;
    line.nodeId = stockVo.id;
    line.belongItemId = itemId;
    line.itemId = itemId;
    line.stockType = 0;
    line.allocType = customerFlowAllocationType(direction);
    return line;
}

CustomerFlowEditorController::CustomerFlowEditorController(std::vector<Line> lines, BatchLoader loadBatches,
                                                           std::optional<QString> customerId,
                                                           CustomerFlowDirection direction,
                                                           std::optional<QString> itemId,
                                                           std::shared_ptr<StockVo> stockVo, Options options,
                                                           QObject* parent)
    : QObject(parent)
    , _direction(direction)
    , _stockVo(std::move(stockVo))
    , _loadBatches(std::move(loadBatches))
    , _lines(std::move(lines))
    , _options(std::move(options))
    , _customerId(std::move(customerId))
    , _itemId(std::move(itemId))
    , _batchLists(_lines.size()) {
    if (!_options.post)
        _options.post = [](QString path, JsonValue body) {
            return CommonDao::doSave(std::move(path), std::move(body));
        };
    _filledDate = today();
}

CustomerFlowEditorController::~CustomerFlowEditorController() = default;

std::unique_ptr<CustomerFlowEditorController> CustomerFlowEditorController::direct(
    BatchLoader loadBatches, const std::function<bool(const QString&)>& isKnownCustomer,
    CustomerFlowCustomerMemory* customerMemory, std::optional<qint64> tenantId,
    CustomerFlowDirection direction, std::optional<QString> itemId, std::shared_ptr<StockVo> stockVo,
    Options options) {
    std::optional<QString> customer;
    if (customerMemory && tenantId) {
        customer = customerMemory->recall(*tenantId);
        if (customer && isKnownCustomer && !isKnownCustomer(*customer)) {
            customerMemory->remember(*tenantId, std::nullopt);
            customer.reset();
        }
    }
    auto line =
        std::make_shared<StockAllocationVo>(buildDirectCustomerFlowAllocation(direction, itemId, *stockVo));
    line->customerId = customer;
    options.batchLimit =
        direction == CustomerFlowDirection::customerReturn ? std::optional<int>(50) : std::nullopt;
    options.customerMemory = customerMemory;
    options.customerMemoryTenantId = tenantId;
    return std::make_unique<CustomerFlowEditorController>(std::vector<Line>{line}, std::move(loadBatches),
                                                          customer, direction, std::move(itemId),
                                                          std::move(stockVo), std::move(options));
}

QString CustomerFlowEditorController::today() const {
    const AppClock& clock = _options.clock ? *_options.clock : AppClock::system();
    return clock.now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

void CustomerFlowEditorController::notify() {
    if (!_disposed)
        Q_EMIT changed();
}

void CustomerFlowEditorController::dispose() {
    _disposed = true;
    disconnect(this, &CustomerFlowEditorController::changed, nullptr, nullptr);
}

QCoro::Task<> CustomerFlowEditorController::initializeBatches() {
    if (_batchesInitialized)
        co_return;
    _batchesInitialized = true;
    co_await reloadBatches();
}

const CustomerFlowEditorController::BatchChoices* CustomerFlowEditorController::batchListAt(int index) const {
    if (index < 0 || index >= static_cast<int>(_batchLists.size()) || !_batchLists[index])
        return nullptr;
    return &*_batchLists[index];
}

QCoro::Task<> CustomerFlowEditorController::reloadBatches() {
    const quint64 generation = ++_generation;
    const std::optional<QString> customer = _customerId;
    _batchLists.assign(_lines.size(), std::nullopt);
    if (_direction == CustomerFlowDirection::customerReturn && !customer) {
        _batchLists.assign(_lines.size(), BatchChoices());
        notify();
        co_return;
    }
    notify();
    std::vector<QFuture<void>> loads;
    for (int i = 0; i < static_cast<int>(_lines.size()); ++i)
        loads.push_back(shareTask(loadBatchesAt(i, generation, customer)));
    for (QFuture<void>& load : loads)
        co_await load;
}

QCoro::Task<> CustomerFlowEditorController::loadBatchesAt(int index, quint64 generation,
                                                          std::optional<QString> customer) {
    QPointer<CustomerFlowEditorController> self(this);
    const Line line = _lines[index];
    CustomerFlowBatchRequest request{_stockVo, line, line->customerId, line->itemId,
                                     _stockVo ? _stockVo->id : std::nullopt};
    std::optional<BatchChoices> result;
    try {
        auto load = _loadBatches;
        result = co_await load(std::move(request));
    } catch (...) {
        result.reset();
    }
    // Only the newest reload's answers for the same customer and the same line land.
    if (!self || _disposed || generation != _generation || _customerId != customer ||
        index >= static_cast<int>(_lines.size()) || _lines[index] != line)
        co_return;
    BatchChoices choices = result.value_or(BatchChoices());
    if (_options.batchLimit && static_cast<int>(choices.size()) > *_options.batchLimit)
        choices.resize(static_cast<std::size_t>(*_options.batchLimit));
    _batchLists[index] = std::move(choices);
    notify();
}

QCoro::Task<> CustomerFlowEditorController::setCustomer(std::optional<QString> customerId) {
    _customerId = customerId;
    if (_options.customerMemory && _options.customerMemoryTenantId)
        _options.customerMemory->remember(*_options.customerMemoryTenantId, customerId);
    for (const Line& line : _lines) {
        line->customerId = customerId;
        line->customerItemCode.reset();
        line->batchId.reset();
        line->batchCode.reset();
    }
    notify();
    co_await reloadBatches();
}

void CustomerFlowEditorController::selectBatch(int index, const std::shared_ptr<StandardBatchVo>& choice) {
    if (index < 0 || index >= static_cast<int>(_lines.size()))
        return;
    StockAllocationVo& line = *_lines[index];
    if (!choice) {
        line.batchId.reset();
        line.batchCode.reset();
        return;
    }
    line.batchId = choice->batchId;
    if (choice->matBatchVo)
        line.batchCode = choice->matBatchVo->code;
    else
        line.batchCode.reset();
}

void CustomerFlowEditorController::selectBatchId(int index, const std::optional<QString>& batchId) {
    if (index < 0 || index >= static_cast<int>(_lines.size()))
        return;
    if (!batchId) {
        selectBatch(index, nullptr);
        return;
    }
    if (const BatchChoices* choices = batchListAt(index)) {
        for (const auto& choice : *choices) {
            if (choice && choice->batchId == batchId) {
                selectBatch(index, choice);
                return;
            }
        }
    }
    _lines[index]->batchId = batchId;
    _lines[index]->batchCode.reset();
}

void CustomerFlowEditorController::setPrimaryQuantity(int index, const std::optional<Decimal>& quantity,
                                                      const std::optional<QString>& unitId) {
    if (index < 0 || index >= static_cast<int>(_lines.size()))
        return;
    _lines[index]->number = customerFlowStoredQuantity(_direction, quantity);
    _lines[index]->unitId = unitId;
    notify();
}

void CustomerFlowEditorController::setFilledDate(const QString& date) {
    _filledDate = date;
    notify();
}

JsonObject CustomerFlowEditorController::buildPayload() const {
    JsonArray lines;
    for (const Line& line : _lines)
        lines.append(line->toJson());
    JsonObject payload;
    payload.insert(QStringLiteral("customerId"), _customerId ? JsonValue(*_customerId) : JsonValue());
    payload.insert(QStringLiteral("itemId"), _itemId ? JsonValue(*_itemId) : JsonValue());
    payload.insert(QStringLiteral("filledDate"), JsonValue(_filledDate.isEmpty() ? today() : _filledDate));
    payload.insert(QStringLiteral("allocationList"), JsonValue(std::move(lines)));
    return payload;
}

QCoro::Task<std::optional<CommonMessage>> CustomerFlowEditorController::submit(bool valid) {
    if (_submitting)
        co_return std::nullopt;
    if (_lines.empty())
        valid = false;
    notify();
    if (!valid)
        co_return std::nullopt;
    QPointer<CustomerFlowEditorController> self(this);
    _submitting = true;
    notify();
    CommonMessage reply;
    try {
        auto post = _options.post;
        reply = co_await post(kCustomerFlowSavePath, JsonValue(buildPayload()));
    } catch (...) {
        if (self) {
            _submitting = false;
            notify();
        }
        throw;
    }
    if (self) {
        _submitting = false;
        notify();
    }
    co_return reply;
}
