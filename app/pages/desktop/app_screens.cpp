#include "pages/desktop/app_screens.h"

#include "components/desktop/common/async_node_dialog_route.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/forms/flow_form_openers.h"
#include "components/desktop/product/forms/flow_form_screens.h"
#include "components/mobile/product/forms/flow_form_mobile_screens.h"
#include "components/desktop/product/forms/global_tag_action_form_screens.h"
#include "components/desktop/order/order_dialogs.h"
#include "components/desktop/product/forms/production_report_opener.h"
#include "components/desktop/product/forms/stock_correction_screens.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "components/desktop/product/tag/tag_bind_opener.h"
#include "components/desktop/safety_stock/safety_stock_openers.h"
#include "components/mobile/product/forms/stock_correction_mobile_screens.h"
#include "components/desktop/workbenches/task_release_stages.h"
#include "components/desktop/workbenches/task_setup_execution_form.h"
#include "components/mobile/workbenches/task_card.h"
#include "components/mobile/workbenches/forms/add_task_form_mobile.h"
#include "components/common/external/external_cycle_dialog.h"
#include "pages/desktop/allocation/allocation_page.h"
#include "pages/desktop/basic_local/add_item_page.h"
#include "pages/desktop/basic_local/basic_local_page.h"
#include "pages/desktop/basic_local/item_list_page.h"
#include "pages/desktop/basic_local/master_data_list_page.h"
#include "pages/desktop/calendar/calendar_page.h"
#include "pages/desktop/config/config_page.h"
#include "pages/desktop/config/role_list_page.h"
#include "pages/desktop/config/user_list_page.h"
#include "pages/desktop/customer_receivable/customer_receivable_page.h"
#include "pages/desktop/login_page.h"
#include "pages/desktop/machine_status/machine_status_page.h"
#include "pages/desktop/order/add_order_page.h"
#include "pages/desktop/order/order_list_page.h"
#include "pages/desktop/process/process_list_page.h"
#include "pages/desktop/production/production_page.h"
#include "pages/desktop/share/share_page.h"
#include "pages/desktop/workbenches/form/add_task_form.h"
#include "pages/desktop/workbenches/form/edit_task_schedule_form.h"
#include "pages/desktop/workbenches/form/add_smart_task_dialog.h"
#include "pages/desktop/workbenches/form/update_task_form.h"
#include "pages/desktop/stock/stock_list_page.h"
#include "pages/desktop/workbenches/show_item_dialog.h"
#include "pages/desktop/workbenches/work_order_card.h"
#include "pages/desktop/workbenches/workbenches_page.h"

void registerAppScreens(RoutePageRegistry& screens) {
    // "/": the login page.
    if (!screens.hasScreen(QStringLiteral("LoginPage")))
        LoginPage::registerRoute(screens);
    // The navigation pane's node sync dialog.
    if (!screens.hasScreen(QStringLiteral("AsyncNodeDialog")))
        registerAsyncNodeDialogRoute(screens);
    // "/config": the configuration area's frame and its member lists.
    if (!screens.hasScreen(QStringLiteral("ConfigPage")))
        ConfigPage::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("UserListPage")))
        MemberListPage::registerRoutes(screens);
    // The enterprise menu's "分享应用".
    if (!screens.hasScreen(QStringLiteral("SharePage")))
        SharePage::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("RoleListPage")))
        RoleListPage::registerRoute(screens);
    // "/home": the product list and its product graph.
    if (!screens.hasScreen(QStringLiteral("ProductionPage")))
        screens.registerScreen(QStringLiteral("ProductionPage"),
                               [](const RoutePageContext&, QWidget* parent) {
                                   return new ProductionPage(ProductionPagePorts::app(), parent);
                               });
    // "/machine_status": the machine status board.
    if (!screens.hasScreen(QStringLiteral("MachineStatusPage")))
        MachineStatusPage::registerRoute(screens);
    // "/customer_receivable": the customers' receivables.
    if (!screens.hasScreen(QStringLiteral("CustomerReceivablePage")))
        CustomerReceivablePage::registerRoute(screens);
    // "/basic_local": the basic-data frame and its master-data lists.
    if (!screens.hasScreen(QStringLiteral("BasicLocalPage")))
        BasicLocalPage::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("TeamListPage")))
        MasterDataListPage::registerRoutes(screens);
    if (!screens.hasScreen(QStringLiteral("AddItemPage")))
        AddItemPage::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("ItemListPage")))
        ItemListPage::registerRoute(screens);
    // "/orders": the customer orders.
    if (!screens.hasScreen(QStringLiteral("OrderListPage")))
        OrderListPage::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("AddOrderPage")))
        AddOrderPage::registerRoute(screens);
    // The order dialogs the order drawer and the lists open by name.
    if (!screens.hasScreen(QStringLiteral("UpdateOrderDialog")))
        UpdateOrderDialog::registerRoutes(screens);
    // "/stock": the stock lists' frame and its lists.
    if (!screens.hasScreen(QStringLiteral("StockPage")))
        StockPage::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("StockListPage")))
        StockListPage::registerRoute(screens);
    // "/process": the processing records.
    if (!screens.hasScreen(QStringLiteral("ProcessListPage")))
        ProcessListPage::registerRoute(screens);
    // "/workbenches": the work task cards; the item dialog other screens open by name.
    if (!screens.hasScreen(QStringLiteral("WorkbenchesPage")))
        WorkbenchesPage::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("ShowItemDialog")))
        ShowItemDialog::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("WorkbenchesCard")))
        WorkbenchesCard::registerRoute(screens);
    // "/allocation": the movement-records frame and its lists.
    if (!screens.hasScreen(QStringLiteral("AllocationPage")))
        AllocationPage::registerRoutes(screens);
    // The task update and assignment forms the machine status screens open by name.
    if (!screens.hasScreen(QStringLiteral("EditTaskScheduleForm")))
        EditTaskScheduleForm::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("UpdateTaskForm")))
        UpdateTaskForm::registerRoute(screens);
    // The quick next task that the report forms offer after a linked batch.
    if (!screens.hasScreen(QStringLiteral("addSmartTaskDialog")))
        addSmartTaskDialog::registerRoute(screens);
    // The node cards' production report.
    registerProductionReportOpener(NodeOperationOpeners::instance());
    // The node cards' safety-stock settings.
    registerSafetyStockOpeners(NodeOperationOpeners::instance());
    // The node cards' registered trading parties and usual cycles.
    registerExternalCycleOpeners(NodeOperationOpeners::instance());
    // "/basic_local/calendar": the resource calendars.
    if (!screens.hasScreen(QStringLiteral("CalendarPage")))
        CalendarPage::registerRoute(screens);
    // The node cards' purchase, outsourcing, picking and stock-out forms.
    registerFlowFormOpeners(NodeOperationOpeners::instance());
    if (!screens.hasScreen(QStringLiteral("InwareshPurchaseDialog")))
        registerFlowFormScreens(screens);
    if (!screens.hasScreen(QStringLiteral("OutwarehsStockDialogMobile")))
        registerFlowFormMobileScreens(screens);
    // The stock correction and customer flow forms: by name and from the node cards.
    if (!screens.hasScreen(QStringLiteral("RepairUpdateDialog")))
        registerStockCorrectionScreens(screens);
    registerStockCorrectionOpeners(NodeOperationOpeners::instance());
    // Their mobile pages, by name.
    if (!screens.hasScreen(QStringLiteral("RepairUpdateDialogMobile")))
        registerStockCorrectionMobileScreens(screens);
    // The tag action dialog's production report form.
    registerGlobalTagActionFormScreens(screens);
    // The node cards' card issuing.
    registerTagBindOpener(NodeOperationOpeners::instance());
    // The work order card the movement records show for a task, the setup facts and the
    // release stages of a task or machine.
    if (!screens.hasScreen(QStringLiteral("WorkOrderCard")))
        WorkOrderCardScreen::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("TaskSetupExecutionForm")))
        TaskSetupExecutionForm::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("TaskReleaseStages")))
        TaskReleaseStages::registerRoute(screens);
    // The phone's task card of the movement records' task sheet.
    if (!screens.hasScreen(QStringLiteral("TaskCard")))
        TaskCard::registerRoute(screens);
    // The task dispatch form: by name (tag dialog, machine status board) and from the node cards.
    if (!screens.hasScreen(QStringLiteral("AddTaskForm")))
        AddTaskForm::registerRoute(screens);
    if (!screens.hasScreen(QStringLiteral("AddTaskFormMobile")))
        AddTaskFormMobile::registerRoute(screens);
    AddTaskForm::registerOpeners(NodeOperationOpeners::instance());
}
