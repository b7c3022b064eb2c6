#include "components/desktop/basic/input_unit_price.h"

#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/control_popup.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "dao/app_dio.h"
#include "dao/historical_price_dao.h"
#include "dao/sys_dao.h"
#include "model/basic/local/unit_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/num_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString unitPriceLabel(const UnitVo& unit) {
    return QStringLiteral("元/") + unit.vname();
}

// One clickable row of the history flyout.
class UnitPriceHistoryRow : public QFrame {
public:
    UnitPriceHistoryRow(std::function<void()> onClick, QWidget* parent)
        : QFrame(parent), _onClick(std::move(onClick)) {
        setObjectName(QStringLiteral("unitPriceHistoryRow"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setStyleSheet(QStringLiteral("#unitPriceHistoryRow:hover { background: #F5F5F5; }"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && _onClick)
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

}  // namespace

QString unit_price::twoPlaces(const std::optional<Decimal>& price) {
    const QString text = price ? price->round(2).toString() : QStringLiteral("0");
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return text + QStringLiteral(".00");
    return text + QString(2 - (text.size() - dot - 1), QLatin1Char('0'));
}

bool unit_price::knownBizType(const std::optional<QString>& bizType) {
    return bizType && (*bizType == u"customer" || *bizType == u"supplier" || *bizType == u"partner");
}

unit_options::Chain unit_price::options(const LocalUnitBloc& units, const std::optional<QString>& chainUnitId,
                                        const std::optional<QString>& amountUnitId) {
    const std::shared_ptr<UnitVo> amountUnit = units.unit(amountUnitId);
    if (amountUnit && amountUnit->unitType == u"W")
        return {unit_options::weightUnits(units, {}, unitPriceLabel), std::nullopt, false};
    unit_options::Chain chain;
    if (chainUnitId)
        chain = unit_options::chain(units, chainUnitId, unitPriceLabel);
    chain.options += unit_options::weightUnits(units, chain.options, unitPriceLabel);
    return chain;
}

InputUnitPrice::InputUnitPrice(InputUnitPriceConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("inputUnitPrice"));
    _ws = new WorkspaceControlState(this, [this] { concealWorkspaceControl(); });
    _price = _config.price;
    _unit = _config.unitId;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    DecimalBoxConfig c;
    c.value = _price;
    c.precision = 6;
    c.spinButtonPlacement = SpinButtonPlacement::none;
    c.onChanged = [this](const std::optional<Decimal>& value) {
        _price = value;
        report();
    };
    _box = new DecimalBox(std::move(c), this);
    row->addWidget(_box, 1);
    _unitBox = new WorkspaceComboBox(this);
    _unitBox->setObjectName(QStringLiteral("inputUnitPriceUnit"));
    _unitBox->setPlaceholderText(QStringLiteral("计价单位"));
    _unitBox->setMinimumWidth(100);
    _unitBox->setMaximumWidth(160);
    _unitBox->setFixedHeight(34);
    connect(_unitBox, &QComboBox::activated, this, [this](int index) {
        if (_filling || index < 0)
            return;
        _unit = _unitBox->itemData(index).toString();
        report();
    });
    row->addWidget(_unitBox);
    _history = new QToolButton(this);
    _history->setObjectName(QStringLiteral("inputUnitPriceHistory"));
    _history->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    _history->setIconSize(QSize(14, 14));
    _history->setAutoRaise(true);
    _history->setToolTip(QStringLiteral("查看并选用历史价格"));
    connect(_history, &QToolButton::clicked, this, [this] { startDetached(pressHistory()); });
    row->addWidget(_history);
    connect(&BlocProvider::of(parent).unitBloc(), &LocalBLoC::changed, this, [this] { rebuildOptions(); });
    rebuildOptions();
    // The history belongs to a known trader kind and a target only.
    _history->setVisible(unit_price::knownBizType(_config.bizType) && _config.targetId);
}

InputUnitPrice::~InputUnitPrice() {
    _flyout.reset();
}

QWidget* InputUnitPrice::flyout() const {
    return _flyout ? _flyout->panel() : nullptr;
}

void InputUnitPrice::setConfig(InputUnitPriceConfig config) {
    const InputUnitPriceConfig old = std::move(_config);
    _config = std::move(config);
    if (_config.price != old.price) {
        _price = _config.price;
        DecimalBoxConfig c = _box->config();
        c.value = _price;
        _box->setConfig(std::move(c));
    }
    if (_config.unitId != old.unitId)
        _unit = _config.unitId;
    if (_config.amountUnitId != old.amountUnitId && _config.amountUnitId && !_price) {
        _unit = _config.amountUnitId;
        QPointer<InputUnitPrice> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->report();
            },
            Qt::QueuedConnection);
    }
    if (_config.bizType != old.bizType || _config.traderId != old.traderId ||
        _config.targetId != old.targetId) {
        _loaded = false;
        _prices.clear();
    }
    _history->setVisible(unit_price::knownBizType(_config.bizType) && _config.targetId);
    rebuildOptions();
}

void InputUnitPrice::rebuildOptions() {
    BlocProvider& provider = BlocProvider::of(this);
    const unit_options::Chain chain =
        unit_price::options(provider.unitBloc(), _config.chainUnitId, _config.amountUnitId);
    if (chain.missing)
        startDetached(SysDao::localCheckOne(provider, *chain.missing));
    _options = chain.options;
    _filling = true;
    _unitBox->clear();
    for (const unit_options::Option& option : _options)
        _unitBox->addItem(option.label, option.id);
    // A unit not among the options shows the placeholder; the reported unit stays.
    _unitBox->setCurrentIndex(_unit ? _unitBox->findData(*_unit) : -1);
    _unitBox->setEnabled(!_options.isEmpty());
    _unitBox->setToolTip(chain.broken ? QStringLiteral("单位换算链循环引用，请检查单位设置") : QString());
    _filling = false;
}

void InputUnitPrice::report(const std::optional<QString>& traderId,
                            const std::optional<QString>& customerItemCode) {
    if (_config.onChanged)
        _config.onChanged(_price, _unit, traderId, customerItemCode);
}

QCoro::Task<> InputUnitPrice::pressHistory() {
    QPointer<InputUnitPrice> self(this);
    if (_loading)
        co_return;
    if (!_loaded)
        co_await loadHistory();
    if (!self || !_ws->controlInteractive() || !_loaded || _flyout)
        co_return;
    openFlyout();
}

QCoro::Task<> InputUnitPrice::loadHistory() {
    if (!unit_price::knownBizType(_config.bizType) || !_config.targetId || _loaded ||
        !_ws->controlInteractive())
        co_return;
    QPointer<InputUnitPrice> self(this);
    _loading = true;
    _history->setEnabled(false);
    const std::optional<QString> bizType = _config.bizType;
    const std::optional<QString> traderId = _config.traderId;
    const std::optional<QString> targetId = _config.targetId;
    std::function<bool()> valid = _ws->captureControlRequest();
    try {
        HistoricalPriceDao dao(AppDio::instance());
        std::vector<HistoricalPriceVo> prices = co_await dao.load(*bizType, *targetId, traderId);
        if (self && valid() && self->_config.bizType == bizType && self->_config.traderId == traderId &&
            self->_config.targetId == targetId) {
            self->_prices = std::move(prices);
            self->_loaded = true;
        }
    } catch (...) {
        debugPrint(QStringLiteral("获取历史价格失败: ") + describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    _loading = false;
    _history->setEnabled(true);
}

void InputUnitPrice::openFlyout() {
    auto* panel = new QFrame();
    panel->setObjectName(QStringLiteral("unitPriceHistory"));
    panel->setStyleSheet(
        QStringLiteral("#unitPriceHistory { background: white; border: 1px solid #E5E5E5;"
                       " border-radius: 6px; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(0);
    QSize size(300, 44);
    if (_prices.empty()) {
        column->addWidget(new QLabel(QStringLiteral("暂无历史价格记录"), panel));
    } else {
        auto addRow = [&](QWidget* rowWidget, const QList<QWidget*>& cells) {
            auto* grid = new QHBoxLayout(rowWidget);
            grid->setContentsMargins(4, 6, 4, 6);
            const int widths[] = {0, 150, 100, 60, 110};
            for (int i = 0; i < cells.size(); ++i) {
                if (widths[i])
                    cells[i]->setFixedWidth(widths[i]);
                if (i >= 3)
                    if (auto* label = qobject_cast<QLabel*>(cells[i]))
                        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grid->addWidget(cells[i], i == 0 ? 1 : 0);
            }
            column->addWidget(rowWidget);
        };
        auto* header = new QWidget(panel);
        QList<QWidget*> heads;
        for (const char* text : {"交易对象", "单价 / 单位", "最后使用", "频次", "对方编码"}) {
            auto* label = new QLabel(QString::fromUtf8(text), header);
            label->setStyleSheet(QStringLiteral("color: #8A8A8A; font-size: 12px;"));
            heads.append(label);
        }
        addRow(header, heads);
        LocalUnitBloc& units = BlocProvider::of(this).unitBloc();
        QPointer<InputUnitPrice> self(this);
        for (const HistoricalPriceVo& price : _prices) {
            auto* rowWidget = new UnitPriceHistoryRow(
                [self, price] {
                    if (self)
                        self->takeOver(price);
                },
                panel);
            ShowBasicOptions traderOptions;
            auto* trader =
                new ShowLocalByNamespace(*_config.bizType, price.traderId, traderOptions, rowWidget);
            const std::shared_ptr<UnitVo> unit = units.unit(price.pricingUnitId);
            auto* single =
                new QLabel(QStringLiteral("¥ ") + unit_price::twoPlaces(price.singlePrice) +
                               QStringLiteral(" / ") + (unit ? unit->vname() : QStringLiteral("未知")),
                           rowWidget);
            single->setObjectName(QStringLiteral("unitPriceHistoryPrice"));
            single->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px;"));
            auto* last = new QLabel(price.lastUsedTime.value_or(QStringLiteral("-")), rowWidget);
            auto* count =
                new QLabel(price.usageCount ? QString::number(*price.usageCount) + QStringLiteral(" 次")
                                            : QStringLiteral("-"),
                           rowWidget);
            count->setStyleSheet(QStringLiteral("color: #8A8A8A;"));
            auto* code = new QLabel(price.customerItemCode.value_or(QStringLiteral("-")), rowWidget);
            addRow(rowWidget, {trader, single, last, count, code});
        }
        size = QSize(560, std::min(380, 40 + int(_prices.size()) * 34));
    }
    ControlPopup::keepFocusOut(panel);
    _flyout =
        std::make_unique<ControlPopup>(_history, panel, [size](QWidget* field, QPoint& offset, QSize& out) {
            offset = QPoint(field->width() - size.width(), field->height() + 4);
            out = size;
        });
}

void InputUnitPrice::takeOver(const HistoricalPriceVo& price) {
    _price = price.singlePrice;
    _unit = price.pricingUnitId;
    DecimalBoxConfig c = _box->config();
    c.value = _price;
    _box->setConfig(std::move(c));
    rebuildOptions();
    report(price.traderId, price.customerItemCode);
    closeFlyout();
}

void InputUnitPrice::closeFlyout() {
    _flyout.reset();
}

void InputUnitPrice::concealWorkspaceControl() {
    closeFlyout();
}
