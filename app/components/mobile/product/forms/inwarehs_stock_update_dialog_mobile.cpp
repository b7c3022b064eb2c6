#include "components/mobile/product/forms/inwarehs_stock_update_dialog_mobile.h"

#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/navigation/navigator.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/common/inputunit/mobile_input_unit_layouts.h"
#include "components/mobile/product/forms/inwarehs_mobile_sections.h"
#include "dao/common_dao.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QWidget* inwarehsUpdateMobileLabelled(const QString& label, QWidget* value) {
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(label, box);
    caption->setStyleSheet(QStringLiteral("color:#606266;font-size:13px"));
    value->setParent(box);
    layout->addWidget(caption);
    layout->addWidget(value);
    return box;
}

}  // namespace

InwarehsStockUpdateDialogMobile::InwarehsStockUpdateDialogMobile(
    std::shared_ptr<StockAllocationVo> allocationVo, QWidget* parent)
    : QWidget(parent), _record(std::move(allocationVo)) {
    if (!_record)
        throw ArgumentError(QStringLiteral("allocationVo"));
    setObjectName(QStringLiteral("inwarehsStockUpdateDialogMobile"));
    setStyleSheet(QStringLiteral("QWidget#inwarehsStockUpdateDialogMobile{background:#F3F4F6;}"));
    setAttribute(Qt::WA_StyledBackground);
    _recordId = _record->id.value_or(QString());
    _nodeId = _record->nodeId.value_or(QString());
    if (BlocProvider* provider = BlocProvider::instance())
        _hasProductPriceW = provider->userDetailBLoC().hasResource(QStringLiteral("biz_product_price_w"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("inwarehsUpdateMobileBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#inwarehsUpdateMobileBar{background:white;}"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    auto* back = new QPushButton(QStringLiteral("‹"), bar);
    back->setObjectName(QStringLiteral("inwarehsUpdateMobileBack"));
    back->setFlat(true);
    back->setFixedSize(36, 36);
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    });
    auto* title = new QLabel(QStringLiteral("修改加工记录"), bar);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600"));
    barLayout->addWidget(back);
    barLayout->addWidget(title, 1);
    barLayout->addSpacing(36);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("inwarehsUpdateMobileContent"));
    content->setStyleSheet(QStringLiteral("QWidget#inwarehsUpdateMobileContent{background:#F3F4F6;}"));
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(12, 12, 12, 12);
    body->addWidget(documentCard());
    _state = new QLabel(content);
    _state->setObjectName(QStringLiteral("inwarehsUpdateMobileState"));
    _state->setAlignment(Qt::AlignCenter);
    _state->setWordWrap(true);
    body->addWidget(_state);
    _retry = new QPushButton(QStringLiteral("重新加载"), content);
    _retry->setObjectName(QStringLiteral("inwarehsUpdateMobileRetry"));
    connect(_retry, &QPushButton::clicked, this, [this] { startDetached(load()); });
    body->addWidget(_retry, 0, Qt::AlignHCenter);
    _list = new QVBoxLayout();
    _list->setSpacing(0);
    body->addLayout(_list);
    body->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("inwarehsUpdateMobileFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("QWidget#inwarehsUpdateMobileFooter{background:white;}"));
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(12, 8, 12, 8);
    _save = new QPushButton(QStringLiteral("保存"), footer);
    _save->setObjectName(QStringLiteral("inwarehsUpdateMobileSave"));
    _save->setMinimumHeight(44);
    _save->setStyleSheet(
        QStringLiteral("QPushButton{background:#409EFF;color:white;border-radius:6px;font-size:16px;}"
                       "QPushButton:disabled{background:#A0CFFF;}"));
    connect(_save, &QPushButton::clicked, this, [this] {
        startDetached([](QPointer<InwarehsStockUpdateDialogMobile> self) -> QCoro::Task<> {
            if (!self)
                co_return;
            auto task = self->save();
            co_await std::move(task);
        }(this));
    });
    footerLayout->addWidget(_save);
    layout->addWidget(footer);

    refresh();
    startDetached(load());
}

InwarehsStockUpdateDialogMobile::~InwarehsStockUpdateDialogMobile() = default;

QWidget* InwarehsStockUpdateDialogMobile::documentCard() {
    auto* facts = new QWidget();
    auto* row = new QHBoxLayout(facts);
    row->setContentsMargins(0, 0, 0, 0);
    auto* type = new ShowDic(QStringLiteral("biz_stock_type"), QString::number(_record->stockType));
    type->setObjectName(QStringLiteral("inwarehsUpdateMobileType"));
    type->setStyleSheet(_record->stockType >= 1 ? QStringLiteral("color:#F56C6C")
                                                : QStringLiteral("color:#303133"));
    ShowItemNumberConfig number;
    number.number = _record->number;
    number.amount = _record->realAmount;
    number.unitId = _record->unitId;
    number.fixedNum = 4;
    auto* quantity = new ShowItemNumber(std::move(number));
    quantity->setObjectName(QStringLiteral("inwarehsUpdateMobileNumber"));
    row->addWidget(inwarehsUpdateMobileLabelled(QStringLiteral("类型"), type), 1);
    row->addWidget(inwarehsUpdateMobileLabelled(QStringLiteral("数量"), quantity), 1);
    auto* card = new InwarehsMobileCard(QStringLiteral("单据信息"), QIcon(), {facts});
    card->setObjectName(QStringLiteral("inwarehsUpdateMobileDocument"));
    return card;
}

ProcessFeedbackVo* InwarehsStockUpdateDialogMobile::rowAt(int row) const {
    if (!_record->feedbackList || row < 0 || row >= static_cast<int>(_record->feedbackList->size()))
        return nullptr;
    return &(*_record->feedbackList)[static_cast<std::size_t>(row)];
}

QWidget* InwarehsStockUpdateDialogMobile::rowCard(int r) {
    const ProcessFeedbackVo& row = *rowAt(r);
    QList<QWidget*> children;

    BaseLocalSelectOptions employe;
    employe.value = row.employeId;
    employe.voTest = [this, r](const BasicLocalVoPtr& record) {
        const ProcessFeedbackVo* current = rowAt(r);
        return record &&
               select_master_data::employeMatches(*record, current ? current->employeTypeId : std::nullopt,
                                                  std::nullopt, std::nullopt);
    };
    employe.onChanged = [this, r](const BasicLocalVoPtr& choice) {
        ProcessFeedbackVo* current = rowAt(r);
        if (!current)
            return;
        const auto* picked = dynamic_cast<const EmployeVo*>(choice.get());
        current->employeId = choice ? choice->id : std::nullopt;
        current->teamId = picked ? picked->teamId : std::nullopt;
    };
    auto* employeSelect =
        new BaseLocalSelect(QStringLiteral("员工"), QStringLiteral("employe"), std::move(employe));
    employeSelect->setObjectName(QStringLiteral("inwarehsUpdateMobileEmploye_%1").arg(r));
    children << employeSelect;

    if (_hasProductPriceW) {
        DecimalBoxMobileConfig price;
        price.value = row.singlePrice;
        price.precision = 6;
        price.placeholder = ProductionReportUpdateRows::wagePlaceholder(row);
        price.onChanged = [this, r](const std::optional<Decimal>& value) {
            if (ProcessFeedbackVo* current = rowAt(r))
                current->singlePrice = value;
        };
        auto* box = new DecimalBoxMobile(std::move(price));
        box->setObjectName(QStringLiteral("inwarehsUpdateMobilePrice_%1").arg(r));
        children << inwarehsUpdateMobileLabelled(QStringLiteral("工价"), box);
    }

    MobileInputUnitFormLayoutConfig number;
    number.label = QStringLiteral("数量");
    number.number = row.number;
    number.unitId = row.unitId ? row.unitId : _record->unitId;
    if (BlocProvider* provider = BlocProvider::instance()) {
        LocalUnitBloc& units = provider->unitBloc();
        for (const unit_options::Option& option :
             unit_options::chain(units, _record->unitId, [&units](const UnitVo& unit) {
                 return units.toViewname(unit);
             }).options)
            number.unitOptions << MobileUnitOption(option.id, option.label);
    }
    number.onChanged = [this, r](const std::optional<Decimal>& quantity,
                                 const std::optional<QString>& unitId) {
        if (ProcessFeedbackVo* current = rowAt(r)) {
            current->number = quantity;
            current->unitId = unitId;
        }
    };
    auto* quantity = new MobileInputUnitFormLayout(std::move(number));
    quantity->setObjectName(QStringLiteral("inwarehsUpdateMobileNumber_%1").arg(r));
    children << quantity;

    DecimalBoxMobileConfig duration;
    duration.value = row.duration;
    duration.onChanged = [this, r](const std::optional<Decimal>& value) {
        if (ProcessFeedbackVo* current = rowAt(r))
            current->duration = value;
    };
    auto* durationBox = new DecimalBoxMobile(std::move(duration));
    durationBox->setObjectName(QStringLiteral("inwarehsUpdateMobileDuration_%1").arg(r));
    children << inwarehsUpdateMobileLabelled(QStringLiteral("时长"), durationBox);

    TextInputMobileConfig memo;
    memo.text = row.memo;
    memo.hintText = QStringLiteral("备注");
    memo.onChanged = [this, r](const QString& text) {
        if (ProcessFeedbackVo* current = rowAt(r))
            current->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    auto* memoInput = new TextInputMobile(std::move(memo));
    memoInput->setObjectName(QStringLiteral("inwarehsUpdateMobileMemo_%1").arg(r));
    children << inwarehsUpdateMobileLabelled(QStringLiteral("备注"), memoInput);

    // Above the inputs: the process memo and the employee type.
    QList<QWidget*> head;
    if (row.orphan) {
        auto* stale = new QLabel(QStringLiteral("已过期"));
        stale->setObjectName(QStringLiteral("inwarehsUpdateMobileStale_%1").arg(r));
        stale->setStyleSheet(
            QStringLiteral("background:#FEF3C7;color:#B45309;border-radius:6px;padding:2px 8px"));
        stale->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        head << stale;
    }
    if (row.processMemo && !row.processMemo->isEmpty()) {
        auto* memoText = new QLabel(*row.processMemo);
        memoText->setObjectName(QStringLiteral("inwarehsUpdateMobileProcessMemo_%1").arg(r));
        memoText->setStyleSheet(QStringLiteral("color:#909399;font-size:12px"));
        head << memoText;
    }
    QString typeName;
    if (BlocProvider* provider = BlocProvider::instance()) {
        if (LocalBLoC* types = provider->local(QStringLiteral("employeType")); types && row.employeTypeId) {
            if (const BasicLocalVoPtr type = types->get(row.employeTypeId); type && type->name)
                typeName = *type->name;
        }
    }
    auto* typeLine =
        new QLabel(QStringLiteral("员工类型: ") + (typeName.isEmpty() ? QStringLiteral("-") : typeName));
    typeLine->setObjectName(QStringLiteral("inwarehsUpdateMobileEmployeType_%1").arg(r));
    head << typeLine;
    children = head + children;

    auto* card = new InwarehsMobileCard(QString(), QIcon(), children);
    card->setObjectName(QStringLiteral("inwarehsUpdateMobileRow_%1").arg(r));
    // A required process is marked; an alternative says so before its name.
    QString title;
    if (!row.processParentId && row.processRequiredFlag == QStringLiteral("Y"))
        title += QStringLiteral("<span style=\"color:#F56C6C;font-weight:bold\">* </span>");
    if (row.processParentId)
        title += QStringLiteral(
            "<span style=\"color:#909399;font-size:12px;font-style:italic\">↳ 可替代</span>&nbsp;&nbsp;");
    title += QStringLiteral("<b>") + row.vname().toHtmlEscaped() + QStringLiteral("</b>");
    card->titleLabel()->setTextFormat(Qt::RichText);
    card->titleLabel()->setText(title);
    card->titleLabel()->setWordWrap(true);
    card->titleLabel()->setMaximumHeight(card->titleLabel()->fontMetrics().lineSpacing() * 2 + 4);
    // A stale row is drawn in amber.
    if (auto* box = card->findChild<QFrame*>(QStringLiteral("inwarehsMobileCardBox")); box && row.orphan)
        box->setStyleSheet(QStringLiteral(
            "#inwarehsMobileCardBox{background:#FFFBEB;border:1px solid #F59E0B;border-radius:10px;}"));
    return card;
}

void InwarehsStockUpdateDialogMobile::refresh() {
    using State = ProductionReportUpdateLoad::State;
    _state->setVisible(_load.state() != State::Ready);
    _retry->setVisible(_load.state() == State::Failed);
    if (_load.state() == State::Loading) {
        _state->setText(QStringLiteral("正在加载加工记录..."));
        _state->setStyleSheet(QStringLiteral("color:#909399;padding:24px"));
    } else if (_load.state() == State::Failed) {
        _state->setText(QStringLiteral("加工记录加载失败，请重新加载"));
        _state->setStyleSheet(QStringLiteral("color:#F56C6C;padding:24px"));
    }
    for (QWidget* card : std::as_const(_cards))
        card->deleteLater();
    _cards.clear();
    const int count = _record->feedbackList ? static_cast<int>(_record->feedbackList->size()) : 0;
    for (int r = 0; r < count; ++r) {
        QWidget* card = rowCard(r);
        _cards << card;
        _list->addWidget(card);
    }
    if (count == 0 && _load.state() == State::Ready) {
        auto* none = new QLabel(QStringLiteral("暂无加工记录"));
        none->setObjectName(QStringLiteral("inwarehsUpdateMobileNoRows"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color:#909399;padding:24px"));
        _cards << none;
        _list->addWidget(none);
    }
    _save->setEnabled(!_saving && _load.canSave());
    _save->setText(_saving ? QStringLiteral("保存中..") : QStringLiteral("保存"));
}

QCoro::Task<> InwarehsStockUpdateDialogMobile::load() {
    QPointer<InwarehsStockUpdateDialogMobile> self(this);
    const quint64 request = ++_loadRequest;
    std::shared_ptr<StockAllocationVo> record = _record;
    record->feedbackList = std::vector<ProcessFeedbackVo>();
    _load.start();
    refresh();
    auto pending = ProductionReportUpdateRows::fetch(_recordId, _nodeId);
    const ProductionReportUpdateAnswers answers = co_await std::move(pending);
    if (!self || request != self->_loadRequest)
        co_return;
    _load.answered(ProductionReportUpdateRows::apply(*record, answers));
    refresh();
    Q_EMIT rowsShown();
}

QCoro::Task<bool> InwarehsStockUpdateDialogMobile::save() {
    QPointer<InwarehsStockUpdateDialogMobile> self(this);
    if (_saving)
        co_return false;
    if (!_load.canSave()) {
        InfoUtils::warning(_load.refusal());
        co_return false;
    }
    _saving = true;
    _save->setEnabled(false);
    _save->setText(QStringLiteral("保存中.."));
    std::shared_ptr<StockAllocationVo> record = _record;
    CommonMessage reply;
    try {
        auto pending = CommonDao::doSave(QStringLiteral("biz/process/w/update_by_allocation.do"), *record);
        reply = co_await std::move(pending);
    } catch (...) {
        // The shared client has shown the cause; the entries stay for another try.
        reply = CommonMessage(false, describeError(std::current_exception()));
    }
    if (!self)
        co_return false;
    if (!reply.success) {
        _saving = false;
        _save->setEnabled(_load.canSave());
        _save->setText(QStringLiteral("保存"));
        co_return false;
    }
    InfoUtils::success(reply.message);
    Q_EMIT saved();
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop(QVariant(true));
    co_return true;
}
