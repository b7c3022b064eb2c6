#pragma once

#include "components/desktop/data_table/conditions/condition_builder.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class AppClock;
class BlocProvider;
class QPushButton;
class QVBoxLayout;
class QWidget;
class SearchDataHolder;
class WorkspaceListState;

// The grey page with one white rounded panel that the business lists share. The two widgets
// are named prefix + "Background" and prefix + "Panel"; the list's rows go into `column`,
// the panel's layout.
struct ListPageFrame {
    QWidget* background = nullptr;
    QWidget* panel = nullptr;
    QVBoxLayout* column = nullptr;
};
ListPageFrame makeListPageFrame(QWidget* parent, const QString& prefix);

// What a list's search area and condition editors read: the app's dictionaries, its local
// stores and the clock.
ConditionInputContext listSearchContext(BlocProvider& provider, AppClock& clock);

// "导出": a list's export button. A press opens, as a business dialog of the list, the export
// of the ordinary excel `profile` over `path` with the list's conditions and its total then.
struct ListExportButton {
    QString objectName;
    int profile = 0;
    QString path;
    std::shared_ptr<SearchDataHolder> holder;
    std::function<qint64()> total;
};
QPushButton* makeListExportButton(ListExportButton config, WorkspaceListState& listState,
                                  BlocProvider& provider, QWidget* parent);
