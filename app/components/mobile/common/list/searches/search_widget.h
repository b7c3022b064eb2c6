#pragma once

#include <QList>
#include <QWidget>

class AppListScaffold;
class QLabel;
class MobileTapArea;

// The search bar of a mobile list: an optional main search on its own line, then the
// compact searches sharing one row, ended by "筛选", which opens the filter drawer and
// turns blue while a drawer condition (a side condition) is held.
class SearchWidget : public QWidget {
    Q_OBJECT
public:
    SearchWidget(QWidget* mainSearch, const QList<QWidget*>& searches, bool showFilter,
                 AppListScaffold& state, QWidget* parent = nullptr);

    // Some held condition is a side condition.
    bool sideActive() const;
    MobileTapArea* filterEntry() const { return _filter; }
    QLabel* filterLabel() const { return _filterLabel; }

private:
    void refresh();

    AppListScaffold& _state;
    MobileTapArea* _filter = nullptr;
    QLabel* _filterLabel = nullptr;
    QLabel* _filterIcon = nullptr;
};
