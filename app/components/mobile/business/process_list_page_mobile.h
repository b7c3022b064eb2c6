#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class AppClock;
class AppListScaffold;
class ProcessFeedbackVo;
class QLabel;
class QPushButton;

namespace feedback_record {
// Created on the day of `now` (both read in UTC+08:00); an empty or unreadable text is not.
bool createdToday(const std::optional<QString>& createDate, const QDateTime& now);
// The colour of a total: red below 0 (absent counts as 0), else cyan.
QString totalColor(const ProcessFeedbackVo& record);
// The fields the scaffold's "groupFields" condition sums by (none while it is unset).
QSet<QString> summedFields(AppListScaffold& state);
}  // namespace feedback_record

// A small grey chip with the month and, below it, the report date; empty texts are left out.
class FeedbackMonthCell : public QWidget {
    Q_OBJECT
public:
    FeedbackMonthCell(const std::optional<QString>& month, const std::optional<QString>& filledDate,
                      QWidget* parent = nullptr);
};

// One processing record as a mobile card: header, product, core figures, details that fold
// open, the change-log action and the fold toggle.
class FeedbackRecordCard : public QWidget {
    Q_OBJECT
public:
    FeedbackRecordCard(const ProcessFeedbackVo& record, bool showPrice, bool showDuration, AppClock& clock,
                       QWidget* parent = nullptr);
    bool expanded() const { return _expanded; }
    QPushButton* toggleButton() const { return _toggle; }
    void toggle();

private:
    QWidget* _details = nullptr;
    QPushButton* _toggle = nullptr;
    bool _expanded = false;
};

// One summed row: month, employee and type as summed by, the summed quantity and amount.
class FeedbackRecordSummaryCard : public QWidget {
    Q_OBJECT
public:
    FeedbackRecordSummaryCard(const ProcessFeedbackVo& record, bool showPrice, bool byEmployee, bool byType,
                              QWidget* parent = nullptr);
};

struct ProcessListPageMobileArgs {
    bool restrictedRead = false;
    std::optional<QString> nodeId;
    std::optional<QString> taskId;
    std::optional<QString> batchId;
};

// "加工记录列表": the mobile list of one node's, task's or batch's processing records, as
// record cards or, while "汇总字段" is set, as summed cards.
class ProcessListPageMobile : public QWidget {
    Q_OBJECT
public:
    ProcessListPageMobile(ProcessListPageMobileArgs args, AppClock& clock, QWidget* parent = nullptr);
    AppListScaffold* scaffold() const { return _scaffold; }
    bool hasRight() const { return _hasRight; }

private:
    AppListScaffold* _scaffold = nullptr;
    bool _hasRight = false;
};
