#include "components/desktop/allocation/update_allocation_dialog.h"

#include "components/common/allocation/allocation_rules.h"
#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/input_unit_price.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/vm_date_picker.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/common/product/node_operation_amounts.h"
#include "dao/common_dao.h"
#include "model/biz/item_vo.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/alloc_type.h"
#include "model/biz/node_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QWidget* updateAllocationField(const QString& label, QWidget* input, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label, box);
    caption->setObjectName(QStringLiteral("updateAllocationLabel"));
    caption->setStyleSheet(QStringLiteral("color: #606266;"));
    column->addWidget(caption);
    input->setParent(box);
    column->addWidget(input);
    return box;
}

QLineEdit* updateAllocationText(const std::optional<QString>& value, std::function<void(const QString&)> onChanged,
                                const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(value.value_or(QString()), parent);
    edit->setObjectName(name);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [onChanged](const QString& text) { onChanged(text); });
    return edit;
}

}  // namespace

QString update_allocation::typeText(const std::optional<QString>& allocType, const QString& dictionaryText) {
    if (!allocType)
        return QStringLiteral("未知");
    // A code the movement types do not know shows as it came.
    if (!allocTypes().fromName(*allocType) || dictionaryText.isEmpty())
        return *allocType;
    return dictionaryText;
}

QString update_allocation::loadPath(const QString& id) {
    return QStringLiteral("biz/allocation/r/load.ajax?id=") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

UpdateAllocationDialog::UpdateAllocationDialog(const StockAllocationVo& allocation,
                                               std::optional<QString> fallbackUnitId, QWidget* parent)
    : QFrame(parent)
    , _vo(StockAllocationVo::fromJson(allocation.toJson()))
    , _fallbackUnitId(std::move(fallbackUnitId)) {
    setObjectName(QStringLiteral("updateAllocationDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#updateAllocationDialog { background: white; border-radius: 6px; }"));
    setMaximumWidth(820);
    setMinimumWidth(640);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(20, 12, 20, 16);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("编辑记录: ") + _vo.serialNumber.value_or(QString());
    box->addWidget(new CommonDialogTitle(title, this));
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("updateAllocationMessage"));
    _message->setStyleSheet(QStringLiteral("color: #F56C6C;"));
    _message->hide();
    box->addWidget(_message);
    _form = new QWidget(this);
    _grid = new QGridLayout(_form);
    _grid->setContentsMargins(0, 8, 0, 8);
    _grid->setHorizontalSpacing(20);
    _grid->setVerticalSpacing(12);
    box->addWidget(_form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    _retry = new QPushButton(QStringLiteral("重试"), this);
    _retry->setObjectName(QStringLiteral("updateAllocationRetry"));
    _retry->hide();
    connect(_retry, &QPushButton::clicked, this, [this] { startDetached(reload()); });
    buttons->addWidget(_retry);
    _save = new QPushButton(QStringLiteral("保存"), this);
    _save->setObjectName(QStringLiteral("updateAllocationSave"));
    _save->setProperty("buttonStyle", QStringLiteral("filled"));
    connect(_save, &QPushButton::clicked, this, [this] {
        startDetached([](QPointer<UpdateAllocationDialog> self) -> QCoro::Task<> {
            if (self)
                co_await self->save();
        }(this));
    });
    buttons->addWidget(_save);
    box->addLayout(buttons);

    if (!_vo.id)
        initPermissions();
    rebuildForm();
    if (_vo.id)
        startDetached(reload());
    refreshButtons();
}

QStringList UpdateAllocationDialog::fieldLabels() const {
    return _labels;
}

void UpdateAllocationDialog::initPermissions() {
    _rightsDone = true;
    const std::optional<allocation_rules::StrictEditRights> rights = allocation_rules::strictEditRights(_vo);
    if (!rights) {
        _canEditPrice = false;
        return;
    }
    BlocProvider* provider = BlocProvider::instance();
    _canEditPrice = provider && provider->userDetailBLoC().hasResource(rights->priceRight);
    _traderId = rights->traderId;
    _traderKind = rights->traderKind;
}

QCoro::Task<> UpdateAllocationDialog::reload() {
    QPointer<UpdateAllocationDialog> self(this);
    _loading = true;
    _loadFailed = false;
    refreshButtons();
    std::optional<JsonObject> body;
    try {
        auto load = CommonDao::load(update_allocation::loadPath(*_vo.id));
        body = co_await std::move(load);
    } catch (...) {
        body.reset();
    }
    if (!self)
        co_return;
    _loading = false;
    if (body) {
        try {
            _vo = StockAllocationVo::fromJson(JsonValue(*body));
        } catch (...) {
            body.reset();
        }
    }
    if (!body) {
        _loadFailed = true;
        refreshButtons();
        co_return;
    }
    initPermissions();
    rebuildForm();
    refreshButtons();
}

void UpdateAllocationDialog::refreshButtons() {
    const bool waiting = _vo.id && (_loading || _loadFailed);
    _save->setEnabled(!waiting && !_saving);
    _retry->setVisible(_loadFailed);
    _message->setVisible(_loadFailed);
    _message->setText(_loadFailed ? QStringLiteral("流转记录加载失败") : QString());
}

void UpdateAllocationDialog::onPriceChanged(const std::optional<Decimal>& price, const std::optional<QString>& unitId,
                                            const std::optional<QString>& traderId,
                                            const std::optional<QString>& customerItemCode) {
    _vo.singlePrice = price;
    _vo.pricingUnitId = unitId;
    if (_traderKind == u"customer" && (traderId || customerItemCode)) {
        const std::optional<QString> before = _vo.customerItemCode;
        _vo.customerItemCode = allocation_rules::resolveShipmentCustomerItemCode(before, customerItemCode);
        if (_vo.customerItemCode != before) {
            if (auto* code = findChild<QLineEdit*>(QStringLiteral("updateAllocationCustomerCode")))
                code->setText(_vo.customerItemCode.value_or(QString()));
        }
    }
}

void UpdateAllocationDialog::rebuildForm() {
    while (QLayoutItem* item = _grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _labels.clear();
    BlocProvider* provider = BlocProvider::instance();
    QList<QWidget*> fields;
    const auto add = [&](const QString& label, QWidget* input) {
        _labels << label;
        fields << updateAllocationField(label, input, _form);
    };
    const QString dictionaryText =
        provider && _vo.allocType
            ? provider->dictionaryBLoC().getDicText(QStringLiteral("biz_alloc_type"), *_vo.allocType)
            : QString();
    auto* type = new QLabel(_rightsDone ? update_allocation::typeText(_vo.allocType, dictionaryText)
                                        : _vo.allocType.value_or(QStringLiteral("未知")),
                            _form);
    type->setObjectName(QStringLiteral("updateAllocationType"));
    add(QStringLiteral("业务类型"), type);

    VMDatePickerConfig date;
    if (_vo.filledDate)
        date.value = QDateTime(QDate::fromString(*_vo.filledDate, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    date.onChanged = [this](const std::optional<QDateTime>& value) {
        _vo.filledDate = value && value->isValid() ? std::optional<QString>(value->date().toString(QStringLiteral("yyyy-MM-dd")))
                                                   : std::nullopt;
    };
    add(QStringLiteral("填报日期"), new VMDatePicker(date, AppClock::system(), _form));

    SelectLocalConfig shelf;
    shelf.localBLoC = provider ? provider->local(QStringLiteral("shelf")) : nullptr;
    shelf.value = _vo.shelfId;
    const std::optional<QString> warehsId = _vo.warehsId;
    shelf.voTest = [warehsId](const BasicLocalVo& vo) {
        const auto* s = dynamic_cast<const ShelfVo*>(&vo);
        return !s || !s->warehsId || s->warehsId->isEmpty() || s->warehsId == warehsId;
    };
    shelf.onChanged = [this](const BasicLocalVoPtr& chosen) {
        _vo.shelfId = chosen ? chosen->id : std::nullopt;
    };
    add(QStringLiteral("库位"), new SelectLocal(shelf, _form));

    InputUnitNumberConfig sec;
    sec.amount = _vo.secNumber;
    sec.unitId = _vo.secUnitId;
    sec.unitType = QStringLiteral("W");
    sec.onChanged = [this](const std::optional<Decimal>& amount, const std::optional<QString>& unit) {
        _vo.secNumber = amount;
        _vo.secUnitId = unit;
    };
    add(QStringLiteral("辅助数量"), new InputUnitNumber2(sec, _form));

    const QString code = _vo.allocType.value_or(QString());
    const bool customerType = _rightsDone && allocation_rules::orderTypes().contains(code);
    if (customerType) {
        add(QStringLiteral("客户编码"),
            updateAllocationText(
                _vo.customerItemCode, [this](const QString& text) { _vo.customerItemCode = text; },
                QStringLiteral("updateAllocationCustomerCode"), _form));
    }
    if (_canEditPrice) {
        InputUnitPriceConfig price;
        price.price = _vo.singlePrice;
        price.unitId = _vo.pricingUnitId;
        std::optional<QString> chain;
        if (LocalBLoC* items = provider ? provider->local(QStringLiteral("item")) : nullptr) {
            if (const auto item = std::dynamic_pointer_cast<ItemVo>(items->get(_vo.itemId)))
                chain = item->unitId;
        }
        price.chainUnitId = chain ? chain : (_fallbackUnitId ? _fallbackUnitId : _vo.pricingUnitId);
        price.amountUnitId = _vo.unitId;
        price.bizType = _traderKind;
        price.traderId = _traderId;
        price.targetId = resolveAllocationPriceHistoryTarget(_vo);
        price.onChanged = [this](const std::optional<Decimal>& p, const std::optional<QString>& u,
                                 const std::optional<QString>& trader, const std::optional<QString>& itemCode) {
            onPriceChanged(p, u, trader, itemCode);
        };
        add(QStringLiteral("单价"), new InputUnitPrice(price, _form));
    }
    if (customerType || _canEditPrice) {
        // An empty half fills a row that has one of the two.
        if (!(customerType && _canEditPrice))
            fields << new QWidget(_form);
    }
    if (code == u"CO") {
        add(QStringLiteral("工艺说明"),
            updateAllocationText(
                _vo.processMemo, [this](const QString& text) { _vo.processMemo = text; },
                QStringLiteral("updateAllocationProcessMemo"), _form));
    }
    add(QStringLiteral("备注"), updateAllocationText(
                                  _vo.memo, [this](const QString& text) { _vo.memo = text; },
                                  QStringLiteral("updateAllocationMemo"), _form));
    for (int i = 0; i < fields.size(); ++i)
        _grid->addWidget(fields[i], i / 2, i % 2);
}

QCoro::Task<bool> UpdateAllocationDialog::save() {
    QPointer<UpdateAllocationDialog> self(this);
    if (_saving || !_save->isEnabled())
        co_return false;
    _saving = true;
    refreshButtons();
    CommonMessage reply;
    try {
        auto post = CommonDao::doSave(QStringLiteral("biz/allocation/w/update_strict.do"), _vo);
        reply = co_await std::move(post);
    } catch (...) {
        reply = CommonMessage();
    }
    if (!self)
        co_return false;
    _saving = false;
    refreshButtons();
    if (!reply.success)
        co_return false;
    InfoUtils::success(reply.message);
    completeWorkspaceControl(this, true);
    co_return true;
}
