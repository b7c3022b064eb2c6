#pragma once

#include "model/sys/common_message.h"

#include <QCoroTask>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class ProductViewState;
class QPushButton;
class QProgressBar;

// What the requirement run reaches outside itself; app() wires the app's.
struct MrpPorts {
    std::function<bool(const QString& right)> hasResource;
    // POST "biz/order/w/mrp.do"; the envelope.
    std::function<QCoro::Task<CommonMessage>()> startRun;
    // GET "application/t/mrp_progress.ajax": the body as text, none for a status other than
    // 200; throws when the request fails or the body is not text.
    std::function<QCoro::Task<std::optional<QString>>()> readProgress;
    // The confirmation; true for " 确定".
    std::function<QCoro::Task<bool>(QWidget* context)> confirm;
    std::function<void(const QString& text)> successToast;
    std::function<void(const QString& text)> errorToast;
    AppClock* clock = nullptr;

    static MrpPorts app();
};

namespace mrp {
inline const QString kIdleLabel = QStringLiteral("MRP全量运算");
inline const QString kRunRight = QStringLiteral("biz_order_w");
// The progress body as a fraction; none when it is not a finite number.
std::optional<double> parseProgress(const QString& body);
// "运算中... 50.0%" for 0.5.
QString runningLabel(double percent);
}  // namespace mrp

// The full material requirement run: starts it on the server, polls its progress once a
// second and refreshes the product when the run request returns. One run, one timer.
class MrpRunController : public QObject {
    Q_OBJECT
public:
    MrpRunController(MrpPorts ports, std::function<void()> refresh, QObject* parent = nullptr);
    ~MrpRunController() override;

    bool running() const { return _running; }
    bool finished() const { return _finished; }
    bool requestOut() const { return _requestOut; }
    double progress() const { return _progress; }
    const QString& label() const { return _label; }
    bool mayRun() const;
    // Pressable: the right, no run request out, not running.
    bool enabled() const;
    bool polling() const { return bool(_timer); }

    // The run after the confirmation.
    QCoro::Task<> run();
    QCoro::Task<> tick();

Q_SIGNALS:
    void changed();

private:
    void startPolling();
    void stopPolling();
    void schedule();
    AppClock& clock() const;

    MrpPorts _ports;
    std::function<void()> _refresh;
    bool _running = false;
    bool _finished = false;
    bool _requestOut = false;
    double _progress = 0;
    QString _label = mrp::kIdleLabel;
    std::unique_ptr<AppTimer> _timer;
};

// "MRP全量运算" of the product view's toolbar, with the run's progress along its bottom edge.
class MrpButton : public QWidget {
    Q_OBJECT
public:
    MrpButton(ProductViewState& state, MrpPorts ports = MrpPorts::app(), QWidget* parent = nullptr);

    MrpRunController* controller() const { return _controller; }
    QPushButton* button() const { return _button; }
    QProgressBar* bar() const { return _bar; }
    QCoro::Task<> press();

private:
    void sync();

    MrpPorts _ports;
    MrpRunController* _controller;
    QPushButton* _button;
    QProgressBar* _bar;
};
