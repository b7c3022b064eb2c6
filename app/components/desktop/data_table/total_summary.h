#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class SearchDataHolder;

// One figure of a totals bar: its label and the key of the sum reply that holds it.
struct SummaryEntry {
    QString label;
    QString key;
};

// The totals bar of a list page: the sums of the current conditions from the sum path,
// loaded again whenever the conditions change; a reply overtaken by a newer one is dropped.
class TotalSummary : public QWidget {
    Q_OBJECT
public:
    TotalSummary(QString sumPath, QList<SummaryEntry> entries, std::shared_ptr<SearchDataHolder> holder,
                 int leadingSpace = 0, QWidget* parent = nullptr);

    // "label：value" of each entry.
    QStringList texts() const;
    QCoro::Task<> reload();

private:
    QString _path;
    QList<SummaryEntry> _entries;
    std::shared_ptr<SearchDataHolder> _holder;
    QList<QLabel*> _values;
    quint64 _generation = 0;
};
