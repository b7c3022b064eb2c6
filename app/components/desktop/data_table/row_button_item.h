#pragma once

#include <QCoroTask>
#include <QIcon>
#include <QList>
#include <QString>
#include <functional>

// One action of a table row.
struct RowButtonItem {
    QString label;
    QIcon icon;
    std::function<QCoro::Task<>()> onPressed;
    bool disabled = false;
    bool inMore = false;  // always in the "更多" menu
    bool pinned = false;
    bool shipment = false;  // orders the actions of a final-stock row first
};

// A row's actions as shown: the first `maxVisible` usable ones as links, every later,
// disabled or `inMore` one in the "更多" menu.
struct RowButtonSplit {
    QList<RowButtonItem> links;
    QList<RowButtonItem> more;
};
RowButtonSplit splitRowButtons(int maxVisible, QList<RowButtonItem> items);
