#include "components/mobile/common/list/searches/local_searches.h"

ItemSeriesSearch::ItemSeriesSearch(AppListScaffold* state, bool multiple, QString searchKey, QWidget* parent)
    : BaseLocalSearch(state, multiple, QStringLiteral("in#typeId"), QStringLiteral("产品系列"),
                      QStringLiteral("series"), std::move(searchKey), SearchDisplayStyle::dropdown, parent) {}

CreateUserSearch::CreateUserSearch(AppListScaffold* currentState, bool multiple, QString name,
                                   QWidget* parent)
    : BaseLocalSearch(currentState, multiple, QStringLiteral("in#createUserId"), std::move(name),
                      QStringLiteral("user"), QStringLiteral("simple#createUserId"),
                      SearchDisplayStyle::rowCell, parent) {}

PartnerSearch::PartnerSearch(AppListScaffold* currentState, bool multiple, SearchDisplayStyle style,
                             QWidget* parent)
    : BaseLocalSearch(currentState, multiple, QStringLiteral("in#partnerId"), QStringLiteral("加工商"),
                      QStringLiteral("partner"), QStringLiteral("simple#partnerId"), style, parent) {}

SupplierSearch::SupplierSearch(AppListScaffold* currentState, bool multiple, SearchDisplayStyle style,
                               QWidget* parent)
    : BaseLocalSearch(currentState, multiple, QStringLiteral("in#supplierId"), QStringLiteral("供应商"),
                      QStringLiteral("supplier"), QStringLiteral("simple#supplierId"), style, parent) {}

CustomerSearch::CustomerSearch(AppListScaffold* currentState, bool multiple, SearchDisplayStyle style,
                               QWidget* parent)
    : BaseLocalSearch(currentState, multiple, QStringLiteral("in#customerId"), QStringLiteral("客户"),
                      QStringLiteral("customer"), QStringLiteral("simple#customerId"), style, parent) {}

ManagedAreaSearch::ManagedAreaSearch(AppListScaffold* currentState, bool multiple, QString name, QString prop,
                                     SearchDisplayStyle style, QWidget* parent)
    : BaseLocalSearch(currentState, multiple, QStringLiteral("in#") + prop, std::move(name),
                      QStringLiteral("managedArea"), QStringLiteral("simple#") + prop, style, parent) {}

EmployeSearch::EmployeSearch(AppListScaffold* currentState, bool multiple, SearchDisplayStyle style,
                             QWidget* parent)
    : BaseLocalSearch(currentState, multiple, QStringLiteral("in#employeId"), QStringLiteral("员  工"),
                      QStringLiteral("employe"), QStringLiteral("simple#employeId"), style, parent) {}

EmployeTypeSearch::EmployeTypeSearch(QWidget* parent)
    : BaseLocalSearch(nullptr, true, QStringLiteral("in#employeType"), QStringLiteral("员工类型"),
                      QStringLiteral("employeType"), QStringLiteral("simple#employeType"),
                      SearchDisplayStyle::rowCell, parent) {}

TeamSearch::TeamSearch(QWidget* parent)
    : BaseLocalSearch(nullptr, true, QStringLiteral("in#teamId"), QStringLiteral("工作组"),
                      QStringLiteral("team"), QStringLiteral("simple#teamId"), SearchDisplayStyle::rowCell,
                      parent) {}

TemplateSearch::TemplateSearch(QWidget* parent)
    : BaseLocalSearch(nullptr, true, QStringLiteral("in#templateId"), QStringLiteral("工艺模板"),
                      QStringLiteral("processTemplate"), QStringLiteral("simple#templateId"),
                      SearchDisplayStyle::rowCell, parent) {}
