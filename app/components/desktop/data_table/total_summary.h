#pragma once

#include "components/common/allocation/allocation_rules.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QHBoxLayout;
class QPushButton;
class SearchDataHolder;

// One total the bar shows: its caption and its key in the server's reply.
struct SummaryEntry {
    QString label;
    QString key;
};

using SummaryAmountMap = allocation_rules::SummaryAmountMap;

struct TotalSummaryConfig {
    // Posted to with the list's conditions; unused with a loader.
    QString url;
    QList<SummaryEntry> entries;
    int leadingGap = 50;
    std::function<QCoro::Task<SummaryAmountMap>(JsonObject request)> loader;
    // The text of one amount; none falls back to the decimal text.
    std::function<std::optional<QString>(const SummaryAmountVo&)> amountText;
    // Replaces the bar and loads by itself whenever the search changes.
    std::function<QWidget*(const std::optional<SummaryAmountMap>& data, bool loading, bool failed,
                           std::function<void()> reload, QWidget* parent)>
        builder;
};

// The totals bar of a server-paged list: the server sums every record of the list's current
// search, per total and unit. Without a builder it loads only on its button; a change of
// the search drops the shown totals and any load in flight.
class TotalSummary : public QWidget {
    Q_OBJECT
public:
    TotalSummary(TotalSummaryConfig config, std::shared_ptr<SearchDataHolder> holder, QWidget* parent = nullptr);
    ~TotalSummary() override;

    QCoro::Task<> loadDataSum();

    const std::optional<SummaryAmountMap>& data() const { return _data; }
    bool loading() const { return _loading; }
    bool failed() const { return _failed; }
    QPushButton* button() const { return _button; }
    // The captions and badge texts shown, in order ("合计数量", "12.5 件", ...).
    QStringList shownTexts() const;

    // The default text of an amount: four places at most, no trailing zeros.
    static QString amountText(const Decimal& amount);
    // A bar that loads at once and again after every change of the search.
    static TotalSummary* loadingOnSearch(TotalSummaryConfig config, std::shared_ptr<SearchDataHolder> holder,
                                         QWidget* parent = nullptr);

private:
    void onSearchChanged();
    void scheduleAutomaticLoad();
    void redraw();

    TotalSummaryConfig _config;
    std::shared_ptr<SearchDataHolder> _holder;
    std::optional<SummaryAmountMap> _data;
    bool _loading = false;
    bool _failed = false;
    quint64 _requestSerial = 0;
    bool _autoLoadPending = false;
    QPushButton* _button = nullptr;
    QWidget* _content = nullptr;
    QHBoxLayout* _row = nullptr;
};
