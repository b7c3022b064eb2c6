#include "components/desktop/product/mrp/mrp_button.h"

#include "components/desktop/common/adaptive_confirm_dialog.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/app_dio.h"
#include "dao/common_dao.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/num_utils.h"

#include <algorithm>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace mrp {

std::optional<double> parseProgress(const QString& body) {
    bool ok = false;
    const double value = body.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString runningLabel(double percent) {
    return QStringLiteral("运算中... ") + QString::number(percent, 'f', 1) + QStringLiteral("%");
}

}  // namespace mrp

MrpPorts MrpPorts::app() {
    MrpPorts ports;
    ports.hasResource = [](const QString& right) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->userDetailBLoC().hasResource(right);
    };
    ports.startRun = [] { return CommonDao::postByUrl(QStringLiteral("biz/order/w/mrp.do")); };
    ports.readProgress = []() -> QCoro::Task<std::optional<QString>> {
        HttpRequestOptions options;
        options.responseType = HttpResponseType::plain;
        auto request =
            AppDio::instance().get(QStringLiteral("application/t/mrp_progress.ajax"), {}, std::move(options));
        const HttpResponse response = co_await std::move(request);
        if (response.statusCode != 200)
            co_return std::nullopt;
        if (!response.data.isString())
            throw FormatException(QStringLiteral("progress is not text"));
        co_return response.data.toString();
    };
    ports.confirm = [](QWidget* context) -> QCoro::Task<bool> {
        // The question only: " 确定" closes it with a reply that carries nothing to toast,
        // and the run starts after the dialog has gone.
        ConfirmPostAction answer = []() -> QCoro::Task<CommonMessage> {
            co_return CommonMessage(false, QString());
        };
        auto content = [](QWidget* parent) -> QWidget* {
            auto* text = new QLabel(
                QStringLiteral("是否进行MRP全量运算\r\n\r\n可能需要耗费几分钟不等的时间，需耐心等待。"),
                parent);
            text->setWordWrap(true);
            return text;
        };
        auto ask = showAdaptiveConfirmPostDialog(context, std::move(answer), QStringLiteral("提示"), content);
        const std::optional<CommonMessage> reply = co_await std::move(ask);
        co_return reply.has_value();
    };
    ports.successToast = [](const QString& text) { InfoUtils::success(text); };
    ports.errorToast = [](const QString& text) { InfoUtils::error(text); };
    return ports;
}

// ---- MrpRunController

MrpRunController::MrpRunController(MrpPorts ports, std::function<void()> refresh, QObject* parent)
    : QObject(parent), _ports(std::move(ports)), _refresh(std::move(refresh)) {}

MrpRunController::~MrpRunController() {
    stopPolling();
}

AppClock& MrpRunController::clock() const {
    return _ports.clock ? *_ports.clock : AppClock::system();
}

bool MrpRunController::mayRun() const {
    return _ports.hasResource && _ports.hasResource(mrp::kRunRight);
}

bool MrpRunController::enabled() const {
    return mayRun() && !_running && !_requestOut;
}

void MrpRunController::startPolling() {
    stopPolling();
    schedule();
}

void MrpRunController::stopPolling() {
    if (_timer)
        _timer->cancel();
    _timer.reset();
}

void MrpRunController::schedule() {
    QPointer<MrpRunController> self(this);
    _timer = clock().singleShot(std::chrono::seconds(1), [self] {
        if (!self)
            return;
        // Ticks do not wait for one another.
        self->schedule();
        startDetached(self->tick());
    });
}

QCoro::Task<> MrpRunController::run() {
    if (!enabled() || !_ports.startRun)
        co_return;
    _running = true;
    _progress = 0;
    _finished = false;
    _requestOut = true;
    Q_EMIT changed();
    startPolling();
    QPointer<MrpRunController> self(this);
    std::optional<CommonMessage> reply;
    try {
        auto request = _ports.startRun();
        reply = co_await std::move(request);
    } catch (const std::exception&) {
        // The client has reported it; without a run there is nothing to follow.
    }
    if (!self)
        co_return;
    _requestOut = false;
    if (reply && reply->success) {
        if (_refresh)
            _refresh();
        if (_ports.successToast)
            _ports.successToast(reply->message);
        Q_EMIT changed();
        co_return;
    }
    stopPolling();
    _label = mrp::kIdleLabel;
    _running = false;
    Q_EMIT changed();
    if (reply && _ports.errorToast)
        _ports.errorToast(reply->message);
}

QCoro::Task<> MrpRunController::tick() {
    if (_finished || !_ports.readProgress) {
        stopPolling();
        co_return;
    }
    QPointer<MrpRunController> self(this);
    std::optional<QString> body;
    try {
        auto request = _ports.readProgress();
        body = co_await std::move(request);
    } catch (const std::exception&) {
        if (self) {
            _running = false;
            Q_EMIT changed();
        }
        co_return;
    }
    if (!self || !body || !_timer)
        co_return;
    const std::optional<double> value = mrp::parseProgress(*body);
    if (!value) {
        stopPolling();
        _label = mrp::kIdleLabel;
        _running = false;
    } else if (*value >= 0.999 || *value < 0) {
        stopPolling();
        _finished = true;
        _label = mrp::kIdleLabel;
        _running = false;
    } else {
        _progress = *value * 100;
        _label = mrp::runningLabel(_progress);
        _running = true;
    }
    Q_EMIT changed();
}

// ---- MrpButton

MrpButton::MrpButton(ProductViewState& state, MrpPorts ports, QWidget* parent)
    : QWidget(parent), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("mrp-button"));
    QPointer<ProductViewState> view(&state);
    _controller = new MrpRunController(
        _ports,
        [view] {
            if (view)
                view->startRefresh();
        },
        this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _button = new QPushButton(mrp::kIdleLabel, this);
    _button->setObjectName(QStringLiteral("mrp-run"));
    column->addWidget(_button);
    _bar = new QProgressBar(this);
    _bar->setObjectName(QStringLiteral("mrp-progress"));
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(3);
    _bar->setStyleSheet(
        QStringLiteral("QProgressBar{background:transparent;border:none;}"
                       "QProgressBar::chunk{background:#0ACC2D;}"));
    column->addWidget(_bar);
    connect(_button, &QPushButton::clicked, this, [this] { startDetached(press()); });
    connect(_controller, &MrpRunController::changed, this, &MrpButton::sync);
    sync();
}

QCoro::Task<> MrpButton::press() {
    if (!_controller->enabled() || !_ports.confirm)
        co_return;
    QPointer<MrpButton> self(this);
    auto ask = _ports.confirm(this);
    const bool confirmed = co_await std::move(ask);
    if (!self || !confirmed)
        co_return;
    co_await _controller->run();
}

void MrpButton::sync() {
    _button->setText(_controller->label());
    _button->setEnabled(_controller->enabled());
    _bar->setVisible(_controller->running());
    _bar->setValue(int(std::clamp(_controller->progress(), 0.0, 100.0) * 10));
}
