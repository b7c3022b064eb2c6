#include "components/desktop/data_table/total_summary.h"

#include "components/common/search_data/search_data_holder.h"
#include "dao/common_dao.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/log_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {

QString totalSummaryValue(const JsonValue& value) {
    if (value.isNumber())
        return value.toNumber().text();
    if (value.isString())
        return value.toString();
    return QStringLiteral("0");
}

}  // namespace

TotalSummary::TotalSummary(QString sumPath, QList<SummaryEntry> entries, std::shared_ptr<SearchDataHolder> holder,
                           int leadingSpace, QWidget* parent)
    : QWidget(parent), _path(std::move(sumPath)), _entries(std::move(entries)), _holder(std::move(holder)) {
    setObjectName(QStringLiteral("totalSummary"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(24);
    if (leadingSpace > 0)
        row->addSpacing(leadingSpace);
    for (const SummaryEntry& entry : _entries) {
        auto* label = new QLabel(entry.label + QStringLiteral("：0"), this);
        label->setObjectName(QStringLiteral("totalSummary-") + entry.key);
        label->setStyleSheet(QStringLiteral("color: #FF344054; font-weight: 500;"));
        row->addWidget(label);
        _values << label;
    }
    row->addStretch(1);
    if (_holder) {
        connect(_holder.get(), &SearchDataHolder::notified, this, [this] { startDetached(reload()); });
        startDetached(reload());
    }
}

QStringList TotalSummary::texts() const {
    QStringList out;
    for (const QLabel* label : _values)
        out << label->text();
    return out;
}

QCoro::Task<> TotalSummary::reload() {
    QPointer<TotalSummary> self(this);
    const quint64 generation = ++_generation;
    CommonMessage reply;
    try {
        auto request = CommonDao::postByJson(_path, _holder ? _holder->toJson() : JsonObject());
        reply = co_await std::move(request);
    } catch (...) {
        LogUtil::e(QStringLiteral("totals failed: ") + describeError(std::current_exception()));
        co_return;
    }
    if (!self || generation != _generation || !reply.success)
        co_return;
    const JsonObject sums = reply.result.isObject() ? reply.result.toObject() : JsonObject();
    for (int i = 0; i < _entries.size(); ++i)
        _values[i]->setText(_entries[i].label + QStringLiteral("：") + totalSummaryValue(sums.value(_entries[i].key)));
}
