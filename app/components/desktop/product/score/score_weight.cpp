#include "components/desktop/product/score/score_weight.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "utils/async.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {

const QString kScoreWeightKey = QStringLiteral("scoreWeightDTO");

double scoreWeightNumber(const JsonValue& json, QStringView key) {
    const JsonValue& v = json[key];
    if (v.isNumber())
        return v.toNumber().toDouble();
    if (v.isString())
        return v.toString().toDouble();
    return 1.0;
}

}  // namespace

ItemScoreWeightVo scoreWeightsFromJson(const JsonValue& json) {
    ItemScoreWeightVo w;
    if (!json.isObject())
        return w;
    w.orderWeight = scoreWeightNumber(json, u"orderWeight");
    w.processWeight = scoreWeightNumber(json, u"processWeight");
    w.heatWeight = scoreWeightNumber(json, u"heatWeight");
    w.lagWeight = scoreWeightNumber(json, u"lagWeight");
    w.customerWeight = scoreWeightNumber(json, u"customerWeight");
    return w;
}

ItemScoreWeightVo scoreWeightsOf(const SearchDataHolder& holder) {
    return scoreWeightsFromJson(holder.searchParames().value(kScoreWeightKey));
}

void storeScoreWeights(SearchDataHolder& holder, const ItemScoreWeightVo& weights) {
    holder.searchParames().insert(kScoreWeightKey, weights.toJson());
}

// ---- chart

MiniBarChart::MiniBarChart(double first, double second, double maximum, QWidget* parent)
    : QWidget(parent), _maximum(maximum > 0 ? maximum : 1) {
    setObjectName(QStringLiteral("mini-bar-chart"));
    setFixedSize(25, 25);
    _animation = new QVariantAnimation(this);
    _animation->setDuration(300);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
        for (int i = 0; i < 2; ++i)
            _shown[i] = _from[i] + (targetHeight(i) - _from[i]) * t.toDouble();
        update();
    });
    setValues(first, second);
}

void MiniBarChart::setValues(double first, double second) {
    _values[0] = first;
    _values[1] = second;
    for (int i = 0; i < 2; ++i)
        _from[i] = _shown[i];
    _animation->stop();
    _animation->start();
}

double MiniBarChart::targetHeight(int bar) const {
    // Box 25 high, baseline 2, and 2 pixels of air.
    return std::clamp(_values[bar] / _maximum, 0.0, 1.0) * (25.0 - 2 - 2);
}

void MiniBarChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double baseWidth = 2 * 7 + 4 + 7;
    const double left = (width() - baseWidth) / 2;
    p.fillRect(QRectF(left, height() - 2, baseWidth, 2), QColor::fromRgba(0xFFD1D5DB));
    const QRgb colors[2] = {kScoreDueDateColor, kScoreWaitingWorkColor};
    for (int i = 0; i < 2; ++i) {
        const double h = _shown[i];
        if (h <= 0)
            continue;
        const QRectF bar(left + 3.5 + i * 11, height() - 2 - h, 7, h);
        QPainterPath path;
        path.addRoundedRect(bar.adjusted(0, 0, 0, 1), 1, 1);
        p.fillPath(path, QColor::fromRgba(colors[i]));
    }
}

// ---- dialog

ItemScoreWeightSettingDialog::ItemScoreWeightSettingDialog(ItemScoreWeightVo weights, QWidget* parent)
    : QWidget(parent), _edited(weights) {
    setObjectName(QStringLiteral("score-weight-dialog"));
    setMaximumWidth(400);
    auto* column = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("修改排序权重");
    title.onClose = [this] { Q_EMIT cancelled(); };
    column->addWidget(new CommonDialogTitle(title, this));
    auto row = [this, column](const QString& label, double value, std::function<void(double)> store) {
        auto* line = new QHBoxLayout();
        auto* name = new QLabel(label, this);
        name->setFixedWidth(70);
        line->addWidget(name);
        auto* zero = new QLabel(QStringLiteral("0 "), this);
        zero->setStyleSheet(QStringLiteral("color:#98A2B3;"));
        line->addWidget(zero);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(0, 10);
        slider->setPageStep(1);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setValue(int(std::lround(value * 10)));
        slider->setToolTip(QString::number(value, 'f', 1));
        connect(slider, &QSlider::valueChanged, this, [slider, store = std::move(store)](int v) {
            store(v / 10.0);
            slider->setToolTip(QString::number(v / 10.0, 'f', 1));
        });
        line->addWidget(slider, 1);
        auto* one = new QLabel(QStringLiteral(" 1"), this);
        one->setStyleSheet(QStringLiteral("color:#98A2B3;"));
        line->addWidget(one);
        column->addLayout(line);
        return slider;
    };
    _order =
        row(QStringLiteral("交期："), _edited.orderWeight, [this](double v) { _edited.orderWeight = v; });
    _order->setObjectName(QStringLiteral("order-weight"));
    column->addSpacing(20);
    _process =
        row(QStringLiteral("待工："), _edited.processWeight, [this](double v) { _edited.processWeight = v; });
    _process->setObjectName(QStringLiteral("process-weight"));
    column->addSpacing(40);
    CommonDialogButton::Config buttons;
    buttons.onCancel = [this] { Q_EMIT cancelled(); };
    buttons.submitText = QStringLiteral(" 确定");
    buttons.onSubmit = [this] { Q_EMIT confirmed(_edited); };
    column->addWidget(new CommonDialogButton(buttons, this));
}

// ---- button

ScoreWeightButton::ScoreWeightButton(std::shared_ptr<SearchDataHolder> holder,
                                     std::function<void()> onChanged, QWidget* parent)
    : QFrame(parent), _holder(std::move(holder)), _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("score-weight-button"));
    setToolTip(QStringLiteral("修改排序权重"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(92, 34);
    _open = [](ScoreWeightButton* button, ItemScoreWeightVo current,
               std::function<void(std::optional<ItemScoreWeightVo>)> done) {
        auto result = std::make_shared<std::optional<ItemScoreWeightVo>>();
        QFuture<QVariant> dialog =
            showWorkspaceBusinessDialog(button, [current, result](QWidget* parent) -> QWidget* {
                auto* content = new ItemScoreWeightSettingDialog(current, parent);
                QObject::connect(content, &ItemScoreWeightSettingDialog::confirmed, content,
                                 [content, result](const ItemScoreWeightVo& w) {
                                     *result = w;
                                     completeWorkspaceControl(content, true);
                                 });
                QObject::connect(content, &ItemScoreWeightSettingDialog::cancelled, content,
                                 [content] { completeWorkspaceControl(content, QVariant()); });
                return content;
            });
        auto wait = [](QFuture<QVariant> dialog, std::shared_ptr<std::optional<ItemScoreWeightVo>> result,
                       std::function<void(std::optional<ItemScoreWeightVo>)> done) -> QCoro::Task<> {
            try {
                co_await dialog;
            } catch (...) {
                co_return;  // the workspace refused it
            }
            done(*result);
        };
        startDetached(wait(std::move(dialog), result, std::move(done)));
    };
}

std::pair<double, double> ScoreWeightButton::fills() const {
    const ItemScoreWeightVo w = scoreWeightsOf(*_holder);
    return {std::clamp(w.orderWeight, 0.0, 1.0), std::clamp(w.processWeight, 0.0, 1.0)};
}

void ScoreWeightButton::press() {
    QPointer<ScoreWeightButton> self(this);
    _open(this, scoreWeightsOf(*_holder), [self](std::optional<ItemScoreWeightVo> weights) {
        if (!self || !weights)
            return;
        storeScoreWeights(*self->_holder, *weights);
        self->update();
        if (self->_onChanged)
            self->_onChanged();
    });
}

void ScoreWeightButton::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint()))
        press();
}

void ScoreWeightButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto [order, process] = fills();
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    auto part = [&p](double x, const QString& label, double fill, QRgb color) {
        p.setPen(QColor::fromRgba(0xFF667085));
        p.drawText(QRectF(x, 2, 36, 16), Qt::AlignCenter, label);
        p.setPen(QPen(QColor::fromRgba(0xFFE4E7EC), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x + 3, 25), QPointF(x + 33, 25));
        if (fill > 0) {
            p.setPen(QPen(QColor::fromRgba(color), 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(x + 3, 25), QPointF(x + 3 + 30 * fill, 25));
        }
    };
    part(4, QStringLiteral("交期"), order, kScoreDueDateColor);
    p.setPen(QPen(QColor::fromRgba(0xFFD0D5DD), 1));
    p.drawLine(QPointF(46, 8), QPointF(46, 26));
    part(52, QStringLiteral("待工"), process, kScoreWaitingWorkColor);
}
