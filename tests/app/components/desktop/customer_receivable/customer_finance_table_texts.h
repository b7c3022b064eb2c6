#pragma once

#include <QLabel>
#include <QList>
#include <QStringList>
#include <QWidget>

// The texts of a finance table's rows, cell by cell (the header excluded).
inline QList<QStringList> customerFinanceTableTexts(const QWidget* table) {
    QList<QStringList> rows;
    if (!table)
        return rows;
    for (const QWidget* row :
         table->findChildren<QWidget*>(QStringLiteral("customerFinanceTableRow"), Qt::FindDirectChildrenOnly)) {
        QStringList cells;
        for (const QLabel* cell : row->findChildren<QLabel*>(QStringLiteral("customerFinanceCell"),
                                                             Qt::FindDirectChildrenOnly))
            cells << cell->text();
        rows << cells;
    }
    return rows;
}
