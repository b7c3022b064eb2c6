#include "components/desktop/basic/local/local_master_data_dialogs.h"

#include "components/desktop/basic/local/add_process_template_dialog.h"
#include "components/desktop/basic/local/counterparty_dialog.h"
#include "components/desktop/basic/local/equipment_dialogs.h"
#include "components/desktop/basic/local/simple_master_data_dialogs.h"
#include "components/desktop/basic/local/unit_tooling_dialogs.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "utils/debug_print.h"
#include "utils/errors.h"

#include <QPointer>
#include <QWidget>

QWidget* createMasterDataDialog(const QString& ns, const BasicLocalVo* record, MasterDataDialogs* dialogs,
                                QWidget* parent) {
    if (auto definition = simple_master_data::definition(ns))
        return new SimpleMasterDataDialog(std::move(*definition), record, dialogs, parent);
    if (ns == u"processTemplate")
        return new AddProcessTemplateDialog(record, dialogs, parent);
    if (ns == u"machine")
        return new AddMachineDialog(record, std::nullopt, dialogs, parent);
    if (ns == u"machineType")
        return new AddMachineTypeDialog(record, parent);
    if (ns == u"shelf")
        return new AddShelfDialog(record, std::nullopt, nullptr, dialogs, parent);
    if (ns == u"unit")
        return new AddUnitDialog(record, dialogs, parent);
    if (ns == u"tooling")
        return new AddToolingDialog(record, dialogs, parent);
    if (ns == u"customer")
        return new AddCustomerDialog(record, dialogs, parent);
    if (ns == u"partner")
        return new AddPartnerDialog(record, dialogs, parent);
    if (ns == u"supplier")
        return new AddSupplierDialog(record, dialogs, parent);
    return nullptr;
}

bool hasMasterDataDialog(const QString& ns) {
    static const QStringList larger{
        QStringLiteral("processTemplate"), QStringLiteral("machine"), QStringLiteral("machineType"),
        QStringLiteral("shelf"),           QStringLiteral("unit"),    QStringLiteral("tooling"),
        QStringLiteral("customer"),        QStringLiteral("partner"), QStringLiteral("supplier")};
    return simple_master_data::definition(ns).has_value() || larger.contains(ns);
}

QCoro::Task<BasicLocalVoPtr> LocalMasterDataDialogs::openEditor(QWidget* context, QString ns,
                                                                BasicLocalVoPtr record) {
    if (!hasMasterDataDialog(ns))
        co_return BasicLocalVoPtr();
    WorkspaceContentBuilder builder = [this, ns, record](QWidget* parent) -> QWidget* {
        return createMasterDataDialog(ns, record.get(), this, parent);
    };
    try {
        auto dialog = showWorkspaceControlDialog(std::move(builder), context);
        const QVariant result = co_await std::move(dialog);
        co_return result.value<BasicLocalVoPtr>();
    } catch (const WorkspaceDialogUnavailable&) {
        // The workspace would not show it (or the control lost its place): nothing to add.
    }
    co_return BasicLocalVoPtr();
}

void LocalMasterDataDialogs::openList(QWidget* context, QString ns, double boxFactor) {
    Q_UNUSED(boxFactor);
    if (!_listBuilder)
        return;
    ListBuilder builder = _listBuilder;
    openWorkspaceControlDetails(context, [builder, ns](QWidget* parent) { return builder(ns, parent); });
}
