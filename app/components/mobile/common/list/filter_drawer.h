#pragma once

#include "components/common/search_data/search_vo.h"

#include <QSet>
#include <QString>
#include <QWidget>

class AppListScaffold;
class MobileFlowLayout;
class QPushButton;

// The filter drawer of a mobile list, sliding in from the right: the page's filter
// controls, the chips of every held condition (fixed ones tinted) and "重    置" /
// "确    定" below.
class FilterDrawer : public QWidget {
    Q_OBJECT
public:
    FilterDrawer(AppListScaffold& scaffold, QWidget* parent);

    // The keys of "fixConditions_<listKey>"; malformed entries are left out.
    static QSet<QString> readFixConditionKeys(const QString& listKey);

    const QSet<QString>& conditions() const { return _conditions; }
    QWidget* panel() const { return _panel; }
    QWidget* chipsArea() const { return _chips; }
    QPushButton* resetButton() const { return _reset; }
    QPushButton* confirmButton() const { return _confirm; }

    // The panel's place: the right 80 % (at most 320) of the scaffold.
    void relayout();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildChips();

    AppListScaffold& _scaffold;
    QSet<QString> _conditions;
    QWidget* _panel;
    QWidget* _chips;
    MobileFlowLayout* _chipsLayout;
    QPushButton* _reset;
    QPushButton* _confirm;
};
