#include "components/common/customer_flow/customer_flow_loaders.h"

#include "dao/app_dio.h"
#include "dao/customer_flow_dao.h"
#include "dao/mat_batch_dao.h"
#include "model/biz/stock_vo.h"
#include "services/customer_flow/customer_flow_customer_memory.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_tenant_bloc.h"

namespace {

struct CustomerFlowLoaderDaos {
    MatBatchDao batches{AppDio::instance()};
    CustomerFlowDao flows{AppDio::instance(), batches};
};

using CustomerFlowLoad =
    QCoro::Task<CustomerFlowDao::Batches> (CustomerFlowDao::*)(CustomerFlowBatchRequest request) const;

CustomerFlowEditorController::BatchLoader customerFlowLoader(CustomerFlowLoad load) {
    auto daos = std::make_shared<CustomerFlowLoaderDaos>();
    return [daos, load](CustomerFlowBatchRequest request) { return (daos->flows.*load)(std::move(request)); };
}

}  // namespace

namespace customer_flow_loaders {

std::shared_ptr<CustomerFlowDao> dao() {
    auto daos = std::make_shared<CustomerFlowLoaderDaos>();
    return std::shared_ptr<CustomerFlowDao>(daos, &daos->flows);
}

CustomerFlowEditorController::BatchLoader directShipment() {
    return customerFlowLoader(&CustomerFlowDao::loadDirectCustomerShipmentBatches);
}

CustomerFlowEditorController::BatchLoader directReturn() {
    return customerFlowLoader(&CustomerFlowDao::loadDirectCustomerReturnBatches);
}

CustomerFlowEditorController::BatchLoader orderShipment() {
    return customerFlowLoader(&CustomerFlowDao::loadOrderShipmentBatches);
}

CustomerFlowEditorController::BatchLoader orderReturn() {
    return customerFlowLoader(&CustomerFlowDao::loadOrderReturnBatches);
}

std::shared_ptr<CustomerFlowEditorController> directController(const QObject* context, bool shipment,
                                                               std::shared_ptr<StockVo> stock,
                                                               std::optional<QString> itemId) {
    BlocProvider& provider = BlocProvider::of(context);
    auto known = [](const QString& id) {
        BlocProvider* p = BlocProvider::instance();
        LocalBLoC* customers = p ? p->local(QStringLiteral("customer")) : nullptr;
        return customers && customers->get(id) != nullptr;
    };
    const qint64 tenant = provider.localTenantBLoC().value();
    return std::shared_ptr<CustomerFlowEditorController>(CustomerFlowEditorController::direct(
        shipment ? directShipment() : directReturn(), known, &provider.customerFlowCustomerMemory(),
        tenant ? std::optional<qint64>(tenant) : std::nullopt,
        shipment ? CustomerFlowDirection::shipment : CustomerFlowDirection::customerReturn, std::move(itemId),
        stock ? std::move(stock) : std::make_shared<StockVo>()));
}

}  // namespace customer_flow_loaders
