#pragma once

#include "model/biz/customer_finance_vo.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;

// "当前客户余额概览": eight figures summed over the per-customer summaries. The amounts show
// only when the figures are marked shown and every summary may show its amounts.
class CustomerReceivableSummaryBar : public QWidget {
    Q_OBJECT
public:
    explicit CustomerReceivableSummaryBar(QWidget* parent = nullptr);

    void setSummaries(const std::vector<CustomerReceivableSummaryVo>& summaries, bool visible);
    // The figure under the given caption ("发货金额" …), empty for an unknown caption.
    QString figureText(const QString& caption) const;

private:
    QHash<QString, QLabel*> _figures;
};
