#pragma once

#include "components/mobile/common/list/searches/unified_local_search.h"

// The ready-made list searches over the local dictionaries: each fixes the record kind,
// its label, its namespace and its two wire keys.

class ItemSeriesSearch : public BaseLocalSearch {
public:
    explicit ItemSeriesSearch(AppListScaffold* state, bool multiple = true,
                              QString searchKey = QStringLiteral("simple#typeId"), QWidget* parent = nullptr);
};

class CreateUserSearch : public BaseLocalSearch {
public:
    explicit CreateUserSearch(AppListScaffold* currentState = nullptr, bool multiple = false,
                              QString name = QStringLiteral("创建者"), QWidget* parent = nullptr);
};

class PartnerSearch : public BaseLocalSearch {
public:
    explicit PartnerSearch(AppListScaffold* currentState = nullptr, bool multiple = false,
                           SearchDisplayStyle style = SearchDisplayStyle::dropdown,
                           QWidget* parent = nullptr);
};

class SupplierSearch : public BaseLocalSearch {
public:
    explicit SupplierSearch(AppListScaffold* currentState = nullptr, bool multiple = false,
                            SearchDisplayStyle style = SearchDisplayStyle::dropdown,
                            QWidget* parent = nullptr);
};

class CustomerSearch : public BaseLocalSearch {
public:
    explicit CustomerSearch(AppListScaffold* currentState = nullptr, bool multiple = false,
                            SearchDisplayStyle style = SearchDisplayStyle::dropdown,
                            QWidget* parent = nullptr);
};

// Keys "simple#" / "in#" followed by `prop` ("nodeStock.managedAreaId" and the like).
class ManagedAreaSearch : public BaseLocalSearch {
public:
    explicit ManagedAreaSearch(AppListScaffold* currentState = nullptr, bool multiple = false,
                               QString name = QStringLiteral("辖区"),
                               QString prop = QStringLiteral("managedAreaId"),
                               SearchDisplayStyle style = SearchDisplayStyle::dropdown,
                               QWidget* parent = nullptr);
};

class EmployeSearch : public BaseLocalSearch {
public:
    explicit EmployeSearch(AppListScaffold* currentState = nullptr, bool multiple = false,
                           SearchDisplayStyle style = SearchDisplayStyle::dropdown,
                           QWidget* parent = nullptr);
};

// Always several picks, always a row.
class EmployeTypeSearch : public BaseLocalSearch {
public:
    explicit EmployeTypeSearch(QWidget* parent = nullptr);
};

class TeamSearch : public BaseLocalSearch {
public:
    explicit TeamSearch(QWidget* parent = nullptr);
};

class TemplateSearch : public BaseLocalSearch {
public:
    explicit TemplateSearch(QWidget* parent = nullptr);
};
