#pragma once

#include "components/common/search_data/search_vo.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class AppListScaffold;
class MobileFlowLayout;

// The fields a list is totalled by ("汇总字段"): option buttons toggled on and off; the
// picks are stored in option order and the list reloads.
class SummaryFieldFilter : public QWidget {
    Q_OBJECT
public:
    SummaryFieldFilter(QString key, QString label, QList<FieldOption> options, AppListScaffold& state,
                       QWidget* parent = nullptr);

    const QSet<QString>& selectedValues() const { return _selectedValues; }
    void tap(const QString& value);
    void refresh();

private:
    QString _key;
    QString _label;
    QList<FieldOption> _options;
    AppListScaffold& _state;
    QSet<QString> _selectedValues;
    MobileFlowLayout* _buttons;
};
