#include "components/desktop/data_table/total_summary.h"

#include "components/common/search_data/search_data_holder.h"
#include "dao/common_dao.h"
#include "utils/detached_task.h"
#include "utils/num_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <stdexcept>

TotalSummary::TotalSummary(TotalSummaryConfig config, std::shared_ptr<SearchDataHolder> holder,
                           QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _holder(std::move(holder)) {
    setObjectName(QStringLiteral("totalSummary"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (_holder)
        connect(_holder.get(), &SearchDataHolder::notified, this, &TotalSummary::onSearchChanged);
    redraw();
    scheduleAutomaticLoad();
}

TotalSummary::~TotalSummary() {
    // Late replies find a newer serial and change nothing.
    ++_requestSerial;
}

QString TotalSummary::amountText(const Decimal& amount) {
    return NumUtils::DecimalToString(amount, 4, QStringLiteral("0"));
}

TotalSummary* TotalSummary::loadingOnSearch(TotalSummaryConfig config, std::shared_ptr<SearchDataHolder> holder,
                                            QWidget* parent) {
    auto* bar = new TotalSummary(std::move(config), holder, parent);
    // Connected after the bar's own handler, which drops the old totals first.
    if (holder)
        connect(holder.get(), &SearchDataHolder::notified, bar, [bar] { startDetached(bar->loadDataSum()); });
    startDetached(bar->loadDataSum());
    return bar;
}

QCoro::Task<> TotalSummary::loadDataSum() {
    QPointer<TotalSummary> self(this);
    const quint64 serial = ++_requestSerial;
    _loading = true;
    _failed = false;
    _data.reset();
    redraw();
    try {
        const JsonObject request = _holder ? _holder->toJson() : JsonObject();
        SummaryAmountMap data;
        if (_config.loader) {
            auto load = _config.loader(request);
            data = co_await std::move(load);
        } else {
            auto post = CommonDao::postByJson(_config.url, request);
            const CommonMessage reply = co_await std::move(post);
            if (!reply.success || reply.result.isNull())
                throw std::runtime_error("summary_failed");
            data = allocation_rules::parseSummaryAmountMap(reply.result);
        }
        if (self && self->_requestSerial == serial) {
            self->_data = std::move(data);
            self->redraw();
        }
    } catch (...) {
        // The bar shows the failure; the request layer has shown the server's message.
        if (self && self->_requestSerial == serial) {
            self->_failed = true;
            self->redraw();
        }
    }
    if (self && self->_requestSerial == serial) {
        self->_loading = false;
        self->redraw();
    }
}

void TotalSummary::onSearchChanged() {
    ++_requestSerial;
    _data.reset();
    _failed = false;
    _loading = false;
    redraw();
    scheduleAutomaticLoad();
}

void TotalSummary::scheduleAutomaticLoad() {
    if (!_config.builder || _autoLoadPending)
        return;
    _autoLoadPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _autoLoadPending = false;
            startDetached(loadDataSum());
        },
        Qt::QueuedConnection);
}

QStringList TotalSummary::shownTexts() const {
    QStringList out;
    if (!_content)
        return out;
    for (QLabel* label : _content->findChildren<QLabel*>()) {
        const QVariant plain = label->property("plainText");
        const QString text = plain.isValid() ? plain.toString() : label->text();
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

void TotalSummary::redraw() {
    // The old view may hold the sender of the signal that got here: it goes later.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _button = nullptr;
    _content = new QWidget(this);
    layout()->addWidget(_content);
    if (_config.builder) {
        auto* box = new QHBoxLayout(_content);
        box->setContentsMargins(0, 0, 0, 0);
        QPointer<TotalSummary> self(this);
        std::function<void()> reload = [self] {
            if (self)
                startDetached(self->loadDataSum());
        };
        box->addWidget(_config.builder(_data, _loading, _failed, reload, _content));
        return;
    }
    _row = new QHBoxLayout(_content);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(6);
    _button = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                              QStringLiteral(" 合计"), _content);
    _button->setObjectName(QStringLiteral("totalSummaryButton"));
    _button->setEnabled(!_loading);
    connect(_button, &QPushButton::clicked, this, [this] { startDetached(loadDataSum()); });
    _row->addWidget(_button);
    if (_failed) {
        auto* failed = new QLabel(QStringLiteral(" 合计加载失败，请重试"), _content);
        failed->setObjectName(QStringLiteral("totalSummaryFailed"));
        failed->setStyleSheet(QStringLiteral("color: #F56C6C;"));
        _row->addWidget(failed);
    }
    if (_loading) {
        auto* ring = new QProgressBar(_content);
        ring->setRange(0, 0);
        ring->setFixedSize(16, 16);
        ring->setTextVisible(false);
        _row->addWidget(ring);
        _row->addWidget(new QLabel(QStringLiteral("加载中..."), _content));
    }
    _row->addSpacing(_config.leadingGap);
    if (!_loading && _data) {
        for (const SummaryEntry& entry : _config.entries) {
            const QList<SummaryAmountVo>* amounts = allocation_rules::summaryAmounts(*_data, entry.key);
            if (!amounts || amounts->isEmpty())
                continue;
            auto* caption = new QLabel(entry.label, _content);
            caption->setObjectName(QStringLiteral("totalSummaryCaption-") + entry.key);
            _row->addWidget(caption);
            for (const SummaryAmountVo& amount : *amounts) {
                std::optional<QString> text;
                if (_config.amountText)
                    text = _config.amountText(amount);
                QString shown = text ? *text : amountText(amount.amountSum);
                const QString unit = amount.unitName.value_or(QString()).trimmed();
                QString html = QStringLiteral("<span style='color:#409EFF;'>") + shown.toHtmlEscaped() +
                               QStringLiteral("</span>");
                if (!unit.isEmpty()) {
                    shown += QLatin1Char(' ') + unit;
                    html += QStringLiteral(" <span style='color:#909399;'>") + unit.toHtmlEscaped() +
                            QStringLiteral("</span>");
                }
                auto* badge = new QLabel(_content);
                badge->setObjectName(QStringLiteral("totalSummaryBadge"));
                badge->setTextFormat(Qt::RichText);
                badge->setText(html);
                badge->setProperty("plainText", shown);
                badge->setStyleSheet(QStringLiteral(
                    "QLabel { background: #ECF5FF; border: 1px solid #D9ECFF; border-radius: 3px; padding: 1px 6px; }"));
                _row->addWidget(badge);
            }
            _row->addSpacing(12);
        }
    }
    _row->addStretch();
}
