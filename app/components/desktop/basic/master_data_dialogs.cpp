#include "components/desktop/basic/master_data_dialogs.h"

#include "model/sys/user_detail_vo.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"

#include <QHash>
#include <QWidget>

namespace {

// The server's resource segment of each namespace that pickers write.
QString masterDataSegment(const QString& ns) {
    static const QHash<QString, QString> segments{
        {QStringLiteral("attribute"), QStringLiteral("attri")},
        {QStringLiteral("attriVal"), QStringLiteral("attri_val")},
        {QStringLiteral("customer"), QStringLiteral("customer")},
        {QStringLiteral("employe"), QStringLiteral("employe")},
        {QStringLiteral("employeType"), QStringLiteral("employe_type")},
        {QStringLiteral("factoryArea"), QStringLiteral("factory_area")},
        {QStringLiteral("item"), QStringLiteral("item")},
        {QStringLiteral("machine"), QStringLiteral("machine")},
        {QStringLiteral("machineType"), QStringLiteral("machine_type")},
        {QStringLiteral("managedArea"), QStringLiteral("manager_area")},
        {QStringLiteral("materialSeries"), QStringLiteral("material_series")},
        {QStringLiteral("materialType"), QStringLiteral("material_type")},
        {QStringLiteral("partner"), QStringLiteral("partner")},
        {QStringLiteral("processTemplate"), QStringLiteral("process_temp")},
        {QStringLiteral("series"), QStringLiteral("series")},
        {QStringLiteral("shelf"), QStringLiteral("shelf")},
        {QStringLiteral("supplier"), QStringLiteral("supplier")},
        {QStringLiteral("team"), QStringLiteral("team")},
        {QStringLiteral("tooling"), QStringLiteral("tooling")},
        {QStringLiteral("unit"), QStringLiteral("unit")},
        {QStringLiteral("user"), QStringLiteral("sys_user")},
    };
    return segments.value(ns);
}

}  // namespace

QString master_data_rights::writeRight(const QString& ns) {
    const QString segment = masterDataSegment(ns);
    if (segment.isEmpty())
        return {};
    if (segment == u"sys_user")
        return QStringLiteral("sys_user_w");
    return QStringLiteral("basic_") + segment + QStringLiteral("_w");
}

QString master_data_rights::readRight(const QString& ns) {
    const QString segment = masterDataSegment(ns);
    if (segment.isEmpty())
        return {};
    if (segment == u"sys_user")
        return QStringLiteral("sys_user_r");
    if (segment == u"employe_type")
        return QStringLiteral("basic_employe_type");
    return QStringLiteral("basic_") + segment + QStringLiteral("_r");
}

bool master_data_rights::userHolds(const QWidget* context, const QString& code) {
    return !code.isEmpty() && BlocProvider::of(context).userDetailBLoC().hasResource(code);
}

bool master_data_rights::isPartnerAccount(const QWidget* context) {
    return BlocProvider::of(context).userDetailBLoC().value().isPartnerAccount.value_or(false);
}
