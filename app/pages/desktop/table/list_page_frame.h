#pragma once

#include "components/desktop/data_table/conditions/condition_builder.h"

#include <QString>

class AppClock;
class BlocProvider;
class QVBoxLayout;
class QWidget;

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
