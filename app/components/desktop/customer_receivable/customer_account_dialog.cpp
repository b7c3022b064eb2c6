#include "components/desktop/customer_receivable/customer_account_dialog.h"

#include "components/common/customer_receivable/customer_account_tab_model.h"
#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/customer_receivable/customer_account_filter_toolbar.h"
#include "components/desktop/customer_receivable/customer_advance_detail_panel.h"
#include "components/desktop/customer_receivable/customer_receipt_detail_panel.h"
#include "components/desktop/common/clickable_frame.h"
#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"
#include "components/desktop/customer_receivable/customer_receivable_bill_table.h"
#include "components/desktop/customer_receivable/customer_receivable_detail_panel.h"
#include "components/desktop/customer_receivable/customer_receivable_print_entry.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "state/dictionary_bloc.h"
#include "utils/detached_task.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString accountDialogOrDash(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}

QString accountDialogDic(DictionaryBLoC* dictionaries, const QString& type,
                         const std::optional<QString>& value) {
    if (!value || value->isEmpty())
        return QStringLiteral("-");
    const QString text = dictionaries ? dictionaries->getDicText(type, *value) : QString();
    return text.isEmpty() ? *value : text;
}

QList<CustomerFinanceTableColumn> accountDialogColumns(CustomerAccountTab tab) {
    if (tab == CustomerAccountTab::receipt)
        return {{QStringLiteral("收款日期")},       {QStringLiteral("收款单号")},       {QStringLiteral("实际到账"), true},
                {QStringLiteral("预收抵扣"), true}, {QStringLiteral("尾差优惠"), true}, {QStringLiteral("收款方式")},
                {QStringLiteral("应收单数"), true}, {QStringLiteral("是否开票")},       {QStringLiteral("状态")}};
    return {{QStringLiteral("预收日期")},       {QStringLiteral("预收单号")}, {QStringLiteral("预收金额"), true},
            {QStringLiteral("已使用"), true},   {QStringLiteral("可用余额"), true}, {QStringLiteral("收款方式")},
            {QStringLiteral("状态")}};
}

QString accountDialogEmptyText(CustomerAccountTab tab) {
    switch (tab) {
        case CustomerAccountTab::receivable:
            return QStringLiteral("暂无应收单");
        case CustomerAccountTab::receipt:
            return QStringLiteral("暂无收款记录");
        case CustomerAccountTab::advance:
            break;
    }
    return QStringLiteral("暂无预收款");
}

}  // namespace

// ---- CustomerAccountTabView ---------------------------------------------------------------

CustomerAccountTabView::CustomerAccountTabView(CustomerAccountTab tab, QString customerId,
                                               const CustomerReceivableDao& dao,
                                               CustomerReceivableController& controller,
                                               CustomerAccountMutationCoordinator& coordinator,
                                               std::function<void()> onChanged, AppClock& clock,
                                               DictionaryBLoC* dictionaries, QWidget* parent)
    : QWidget(parent), _tab(tab), _clock(clock), _dictionaries(dictionaries) {
    setObjectName(QStringLiteral("customerAccountTab"));
    CustomerAccountTabModel::Hooks hooks;
    hooks.dao = &dao;
    hooks.controller = &controller;
    hooks.coordinator = &coordinator;
    hooks.onChanged = std::move(onChanged);
    QPointer<CustomerAccountTabView> self(this);
    hooks.shown = [self] { return self && self->_shown; };
    _model = new CustomerAccountTabModel(tab, std::move(customerId), std::move(hooks), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    CustomerAccountFilterToolbarConfig toolbar;
    toolbar.tabState = &_model->state();
    toolbar.statusDictionary = statusDictionary();
    toolbar.coordinator = &coordinator;
    toolbar.onSearch = [self] {
        if (self)
            startDetached(self->_model->reload());
    };
    toolbar.onReset = [self] {
        if (self)
            self->_model->resetFilters();
    };
    toolbar.dictionaries = dictionaries;
    toolbar.loading = true;
    _toolbar = new CustomerAccountFilterToolbar(toolbar, clock, this);
    layout->addWidget(_toolbar);

    auto* ring = new QProgressBar(this);
    ring->setObjectName(QStringLiteral("customerAccountTabLoading"));
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setMaximumWidth(160);
    _progress = ring;
    layout->addWidget(_progress, 1, Qt::AlignCenter);

    _failure = new QWidget(this);
    auto* failure = new QVBoxLayout(_failure);
    failure->addStretch(1);
    failure->addWidget(new QLabel(QStringLiteral("单据加载失败，请重试"), _failure), 0, Qt::AlignCenter);
    _retry = new QPushButton(QStringLiteral("重试"), _failure);
    _retry->setObjectName(QStringLiteral("customerAccountRetry"));
    connect(_retry, &QPushButton::clicked, this, [this] {
        if (!_model->interactionLocked())
            startDetached(_model->reload());
    });
    failure->addWidget(_retry, 0, Qt::AlignCenter);
    failure->addStretch(1);
    layout->addWidget(_failure, 1);

    // The paged table: the list, then "加载更多" while more pages exist.
    _listArea = new QWidget(this);
    auto* list = new QVBoxLayout(_listArea);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    _tableHolder = new QVBoxLayout();
    _tableHolder->setContentsMargins(0, 0, 0, 0);
    list->addLayout(_tableHolder, 1);
    if (_tab == CustomerAccountTab::receivable) {
        CustomerReceivableBillTableConfig bills;
        bills.dictionaries = dictionaries;
        _billTable = new CustomerReceivableBillTable(bills, _listArea);
        _tableHolder->addWidget(_billTable);
    }
    _more = new QPushButton(QStringLiteral("加载更多"), _listArea);
    _more->setObjectName(QStringLiteral("customerAccountLoadMore"));
    _more->setFlat(true);
    _more->setFixedHeight(30);
    connect(_more, &QPushButton::clicked, this, [this] {
        if (!_model->interactionLocked() && !_model->loadingMore())
            startDetached(_model->loadMore());
    });
    list->addWidget(_more, 0, Qt::AlignHCenter);
    layout->addWidget(_listArea, 45);

    _collapseRow = new QWidget(this);
    _collapseRow->setFixedHeight(34);
    auto* collapseRow = new QHBoxLayout(_collapseRow);
    collapseRow->setContentsMargins(0, 0, 0, 0);
    auto* divider = new QFrame(_collapseRow);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    collapseRow->addWidget(divider, 1);
    _collapse = new QPushButton(_collapseRow);
    _collapse->setObjectName(QStringLiteral("customerAccountCollapse"));
    _collapse->setFlat(true);
    _collapse->setStyleSheet(QStringLiteral("color: #1677ff;"));
    connect(_collapse, &QPushButton::clicked, this, [this] {
        if (!_model->interactionLocked())
            _model->setDetailCollapsed(!_model->state().detailCollapsed);
    });
    collapseRow->addWidget(_collapse);
    layout->addWidget(_collapseRow);

    _detailArea = new QWidget(this);
    _detailHolder = new QVBoxLayout(_detailArea);
    _detailHolder->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_detailArea, 55);

    connect(_model, &CustomerAccountTabModel::changed, this, [this] { redraw(); });
    redraw();
}

CustomerAccountTabView::~CustomerAccountTabView() {
    _shown = false;
}

void CustomerAccountTabView::start() {
    QPointer<CustomerAccountTabView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                startDetached(self->_model->reload());
        },
        Qt::QueuedConnection);
}

QString CustomerAccountTabView::statusDictionary() const {
    return _tab == CustomerAccountTab::receivable ? QStringLiteral("biz_customer_receivable_sts")
                                                  : QStringLiteral("biz_customer_finance_document_sts");
}

int CustomerAccountTabView::rowCount() const {
    const CustomerReceivableController& controller = _model->hooksController();
    switch (_tab) {
        case CustomerAccountTab::receivable:
            return int(controller.receivables().size());
        case CustomerAccountTab::receipt:
            return int(controller.receipts().size());
        case CustomerAccountTab::advance:
            break;
    }
    return int(controller.advances().size());
}

void CustomerAccountTabView::tapRow(int row) {
    if (_model->interactionLocked())
        return;
    selectRow(row);
}

void CustomerAccountTabView::selectRow(int row) {
    const auto pick = [&](const auto& list, auto select) {
        if (row >= 0 && row < static_cast<int>(list.size()))
            startDetached(((*_model).*select)(list[static_cast<size_t>(row)], false));
    };
    switch (_tab) {
        case CustomerAccountTab::receivable:
            pick(_model->hooksController().receivables(), &CustomerAccountTabModel::selectReceivable);
            break;
        case CustomerAccountTab::receipt:
            pick(_model->hooksController().receipts(), &CustomerAccountTabModel::selectReceipt);
            break;
        case CustomerAccountTab::advance:
            pick(_model->hooksController().advances(), &CustomerAccountTabModel::selectAdvance);
            break;
    }
}

void CustomerAccountTabView::redraw() {
    const bool locked = _model->interactionLocked();
    CustomerAccountFilterToolbarConfig toolbar;
    toolbar.tabState = &_model->state();
    toolbar.statusDictionary = statusDictionary();
    toolbar.loading = _model->loading() || _model->loadingMore();
    toolbar.locked = locked;
    toolbar.coordinator = &_model->hooksCoordinator();
    QPointer<CustomerAccountTabView> self(this);
    toolbar.onSearch = [self] {
        if (self)
            startDetached(self->_model->reload());
    };
    toolbar.onReset = [self] {
        if (self)
            self->_model->resetFilters();
    };
    toolbar.dictionaries = _dictionaries;
    _toolbar->setConfig(toolbar);

    const bool loading = _model->loading();
    const bool failed = !loading && _model->loadFailed();
    const bool collapsed = _model->state().detailCollapsed;
    const bool shown = !loading && !failed;
    _progress->setVisible(loading);
    _failure->setVisible(failed);
    _retry->setEnabled(!locked);
    _listArea->setVisible(shown);
    _more->setVisible(shown && _model->hasMore());
    _more->setText(_model->loadingMore() ? QStringLiteral("加载中...") : QStringLiteral("加载更多"));
    _more->setEnabled(!_model->loadingMore() && !locked);
    _collapseRow->setVisible(shown);
    _collapse->setText(collapsed ? QStringLiteral("展开详情") : QStringLiteral("收起详情"));
    _collapse->setEnabled(!locked);
    _detailArea->setVisible(shown && !collapsed);
    // Collapsed, the list takes the whole height.
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) {
        column->setStretchFactor(_listArea, collapsed ? 1 : 45);
        column->setStretchFactor(_detailArea, collapsed ? 0 : 55);
    }
    if (shown)
        rebuildTable();
    rebuildDetail();

    // A kept selection without a shown detail opens after the frame.
    const std::optional<QString> selected = _model->displayedSelectionId();
    if (!locked && selected && !_model->detailId() && !_model->detailLoading()) {
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                CustomerAccountTabModel& model = *self->_model;
                const auto open = [&](const auto& list, auto select) {
                    if (const auto doc = model.state().currentSelection(list))
                        startDetached((model.*select)(*doc, false));
                };
                switch (self->_tab) {
                    case CustomerAccountTab::receivable:
                        open(model.hooksController().receivables(), &CustomerAccountTabModel::selectReceivable);
                        break;
                    case CustomerAccountTab::receipt:
                        open(model.hooksController().receipts(), &CustomerAccountTabModel::selectReceipt);
                        break;
                    case CustomerAccountTab::advance:
                        open(model.hooksController().advances(), &CustomerAccountTabModel::selectAdvance);
                        break;
                }
            },
            Qt::QueuedConnection);
    }
}

void CustomerAccountTabView::rebuildTable() {
    const std::optional<QString> selected = _model->state().selectedId;
    const bool locked = _model->interactionLocked();
    const CustomerReceivableController& controller = _model->hooksController();
    QPointer<CustomerAccountTabView> self(this);
    if (_tab == CustomerAccountTab::receivable) {
        CustomerReceivableBillTableConfig bills;
        bills.mode = CustomerReceivableBillTableMode::browse;
        bills.bills = controller.receivables();
        bills.highlightedId = selected;
        bills.dictionaries = _dictionaries;
        bills.onTap = [self](const CustomerReceivableBillVo& bill) {
            if (self && !self->_model->interactionLocked())
                startDetached(self->_model->selectReceivable(bill, false));
        };
        _billTable->setConfig(std::move(bills));
        _billTable->setEnabled(!locked);
        return;
    }
    QList<QStringList> rows;
    std::vector<std::optional<QString>> ids;
    if (_tab == CustomerAccountTab::receipt) {
        for (const CustomerReceiptVo& receipt : controller.receipts()) {
            const bool visible = customerReceiptDetailAmountVisible(receipt);
            const auto money = [visible](const std::optional<Decimal>& a) {
                return visible ? customerFinanceMoneyText(a) : QStringLiteral("***");
            };
            rows << QStringList{
                accountDialogOrDash(receipt.receiptDate),
                accountDialogOrDash(receipt.code),
                money(receipt.receivedAmount),
                money(receipt.advanceOffsetAmount),
                money(receipt.discountAmount),
                accountDialogDic(_dictionaries, QStringLiteral("biz_customer_receipt_way"), receipt.receiptWay),
                QString::number(receipt.applicationCount.value_or(static_cast<qint64>(receipt.applications.size()))),
                accountDialogDic(_dictionaries, QStringLiteral("common_yon"), receipt.invoiced),
                accountDialogDic(_dictionaries, QStringLiteral("biz_customer_finance_document_sts"), receipt.sts)};
            ids.push_back(receipt.id);
        }
    } else {
        for (const CustomerAdvanceVo& advance : controller.advances()) {
            const bool visible = customerAdvanceDetailAmountVisible(advance);
            const auto money = [visible](const std::optional<Decimal>& a) {
                return visible ? customerFinanceMoneyText(a) : QStringLiteral("***");
            };
            rows << QStringList{
                accountDialogOrDash(advance.advanceDate),
                accountDialogOrDash(advance.code),
                money(advance.advanceAmount),
                money(advance.offsetAmount),
                money(advance.balanceAmount),
                accountDialogDic(_dictionaries, QStringLiteral("biz_customer_receipt_way"), advance.receiptWay),
                accountDialogDic(_dictionaries, QStringLiteral("biz_customer_finance_document_sts"), advance.sts)};
            ids.push_back(advance.id);
        }
    }
    if (_documentTable) {
        _documentTable->hide();
        _documentTable->deleteLater();
    }
    _documentRows.clear();
    auto* box = new QFrame(_listArea);
    box->setObjectName(QStringLiteral("customerAccountDocumentTable"));
    box->setFrameShape(QFrame::StyledPanel);
    _documentTable = box;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (rows.isEmpty()) {
        auto* empty = new QLabel(accountDialogEmptyText(_tab), box);
        empty->setObjectName(QStringLiteral("customerAccountDocumentEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty, 1);
    } else {
        const QList<CustomerFinanceTableColumn> columns = accountDialogColumns(_tab);
        column->addWidget(buildCustomerFinanceTableHeader(columns, 42, box));
        auto* scroll = new QScrollArea(box);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* list = new QWidget(scroll);
        auto* listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(0, 0, 0, 0);
        listLayout->setSpacing(0);
        for (int row = 0; row < rows.size(); ++row) {
            auto* frame = new ClickableFrame(
                [self, row] {
                    if (self)
                        self->tapRow(row);
                },
                list);
            frame->setObjectName(QStringLiteral("customerAccountDocumentRow"));
            frame->setAttribute(Qt::WA_StyledBackground);
            const bool highlighted = selected && ids[size_t(row)] == selected;
            if (highlighted)
                frame->setStyleSheet(QStringLiteral("#customerAccountDocumentRow { background: #e6f4ff; }"));
            else if (row % 2 == 1)
                frame->setStyleSheet(QStringLiteral("#customerAccountDocumentRow { background: #fafbfc; }"));
            auto* frameLayout = new QVBoxLayout(frame);
            frameLayout->setContentsMargins(0, 0, 0, 0);
            QList<QWidget*> cells;
            for (const QString& text : rows[row])
                cells << buildCustomerFinanceCellText(text, frame);
            frameLayout->addWidget(buildCustomerFinanceTableRow(columns, cells, 46, frame));
            listLayout->addWidget(frame);
            _documentRows << frame;
        }
        listLayout->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
    }
    box->setEnabled(!locked);
    _tableHolder->addWidget(box);
}

void CustomerAccountTabView::rebuildDetail() {
    QPointer<CustomerAccountTabModel> model(_model);
    const auto reloadAfter = [model] {
        if (model)
            model->scheduleReloadAfterMutation();
    };
    const std::optional<QString> id = _model->detailId();
    const bool hasDetail = _model->receivableDetail() || _model->receiptDetail() || _model->advanceDetail();
    if (!hasDetail) {
        if (_detail && _detail->objectName() == QStringLiteral("noDocumentSelected"))
            return;
        if (_detail) {
            _detail->hide();
            _detail->deleteLater();
        }
        auto* none = new QLabel(QStringLiteral("请在上方选择一张单据查看详情"), _detailArea);
        none->setObjectName(QStringLiteral("noDocumentSelected"));
        none->setAlignment(Qt::AlignCenter);
        none->setFrameShape(QFrame::StyledPanel);
        none->setStyleSheet(QStringLiteral("#noDocumentSelected { background: #fafbfc; color: #8a8f99; }"));
        _detail = none;
        _detailHolder->addWidget(none);
        return;
    }
    if (_detail && _detail->objectName() == QStringLiteral("noDocumentSelected")) {
        _detail->hide();
        _detail->deleteLater();
        _detail.clear();
    }
    switch (_tab) {
        case CustomerAccountTab::receivable: {
            CustomerReceivableDetailPanelConfig c;
            c.bill = *_model->receivableDetail();
            c.loading = _model->detailLoading();
            c.onSave = [model](CustomerReceivableBillVo bill) { return model->saveReceivable(std::move(bill)); };
            c.onSync = [model](QString docId) { return model->syncAllocationSnapshot(std::move(docId)); };
            c.onCancel = [model](QString docId) { return model->cancelDocument(std::move(docId)); };
            c.onMutated = reloadAfter;
            QPointer<CustomerAccountTabView> self(this);
            c.onPrint = [self](const CustomerReceivableBillVo& bill) {
                if (self)
                    openCustomerReceivablePrintDialog(self, bill, CustomerReceivablePrintPorts::app());
            };
            c.dictionaries = _dictionaries;
            if (auto* panel = qobject_cast<CustomerReceivableDetailPanel*>(_detail.data())) {
                panel->setConfig(std::move(c));
            } else {
                _detail = new CustomerReceivableDetailPanel(std::move(c), _clock, _detailArea);
                _detailHolder->addWidget(_detail);
            }
            break;
        }
        case CustomerAccountTab::receipt: {
            CustomerReceiptDetailPanelConfig c;
            c.receipt = *_model->receiptDetail();
            c.loading = _model->detailLoading();
            c.onSave = [model](CustomerReceiptVo receipt) { return model->saveReceipt(std::move(receipt)); };
            c.onCancel = [model](QString docId) { return model->cancelDocument(std::move(docId)); };
            c.onMutated = reloadAfter;
            c.dictionaries = _dictionaries;
            if (auto* panel = qobject_cast<CustomerReceiptDetailPanel*>(_detail.data())) {
                panel->setConfig(std::move(c));
            } else {
                _detail = new CustomerReceiptDetailPanel(std::move(c), _clock, _detailArea);
                _detailHolder->addWidget(_detail);
            }
            break;
        }
        case CustomerAccountTab::advance: {
            CustomerAdvanceDetailPanelConfig c;
            c.advance = *_model->advanceDetail();
            c.usages = _model->usages();
            c.loading = _model->detailLoading();
            c.onSave = [model](CustomerAdvanceVo advance) { return model->saveAdvance(std::move(advance)); };
            c.onCancel = [model](QString docId) { return model->cancelDocument(std::move(docId)); };
            c.onMutated = reloadAfter;
            c.dictionaries = _dictionaries;
            if (auto* panel = qobject_cast<CustomerAdvanceDetailPanel*>(_detail.data())) {
                panel->setConfig(std::move(c));
            } else {
                _detail = new CustomerAdvanceDetailPanel(std::move(c), _clock, _detailArea);
                _detailHolder->addWidget(_detail);
            }
            break;
        }
    }
    _shownDetailId = id;
}

// ---- CustomerAccountDialog ----------------------------------------------------------------

CustomerAccountDialog::CustomerAccountDialog(QString customerId, const CustomerReceivableDao& dao,
                                             CustomerReceivableController& controller,
                                             CustomerAccountTab initialTab, std::function<void()> onChanged,
                                             AppClock& clock, DictionaryBLoC* dictionaries, QWidget* parent)
    : QWidget(parent)
    , _customerId(std::move(customerId))
    , _dao(dao)
    , _controller(controller)
    , _onChanged(std::move(onChanged))
    , _clock(clock)
    , _dictionaries(dictionaries)
    , _coordinator(new CustomerAccountMutationCoordinator(this))
    , _currentIndex(static_cast<int>(initialTab)) {
    setObjectName(QStringLiteral("customerAccountDialog"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int height = screen ? screen->availableGeometry().height() * 9 / 10 : 900;
    setMaximumSize(1740, height);
    auto* layout = new QVBoxLayout(this);

    auto* title = new QHBoxLayout();
    auto* caption = new QLabel(QStringLiteral("客户账单"), this);
    caption->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 16px;"));
    title->addWidget(caption);
    auto* customer = new ShowCustomer(_customerId, {}, this);
    customer->setFixedWidth(260);
    title->addWidget(customer);
    title->addStretch(1);
    layout->addLayout(title);

    _tabs = new QTabBar(this);
    _tabs->setObjectName(QStringLiteral("customerAccountTabs"));
    _tabs->setExpanding(false);
    _tabs->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 80px; max-width: 240px; }"));
    const std::pair<QString, QString> tabs[] = {
        {QStringLiteral("应收单"), QStringLiteral("receivable-account-tab")},
        {QStringLiteral("收款记录"), QStringLiteral("receipt-account-tab")},
        {QStringLiteral("预收款"), QStringLiteral("advance-account-tab")},
    };
    _stack = new QStackedWidget(this);
    _stack->setObjectName(QStringLiteral("customerAccountTabStack"));
    _stack->setMinimumWidth(1680);
    _stack->setMinimumHeight(std::max(0, height - 110));
    for (const auto& [label, key] : tabs) {
        const int index = _tabs->addTab(label);
        _tabs->setTabData(index, key);
        auto* controls = new DesktopWorkspaceControls({}, index == _currentIndex, _stack);
        controls->setObjectName(key);
        _controls << controls;
        _tabViews << QPointer<CustomerAccountTabView>();
        _stack->addWidget(controls);
    }
    _tabs->setCurrentIndex(_currentIndex);
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) { changeTab(index); });
    layout->addWidget(_tabs);
    layout->addWidget(_stack, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _close = new QPushButton(QStringLiteral("关闭"), this);
    _close->setObjectName(QStringLiteral("customerAccountClose"));
    _close->setDefault(true);
    connect(_close, &QPushButton::clicked, this, [this] { close(); });
    buttons->addWidget(_close);
    layout->addLayout(buttons);

    connect(_coordinator, &CustomerAccountMutationCoordinator::changed, this, [this] { onMutationChanged(); });
    showTab(_currentIndex);
}

CustomerAccountDialog::~CustomerAccountDialog() {
    // A write that still finishes later notifies nobody.
    _coordinator->dispose();
}

CustomerAccountTabView* CustomerAccountDialog::currentTab() const {
    return _tabViews.value(_currentIndex).data();
}

CustomerAccountTabView* CustomerAccountDialog::tab(CustomerAccountTab which) const {
    return _tabViews.value(static_cast<int>(which)).data();
}

void CustomerAccountDialog::onMutationChanged() {
    const bool locked = mutating();
    if (WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(this))
        handle->setSaving(locked);
    _tabs->setEnabled(!locked);
    _close->setEnabled(!locked);
}

void CustomerAccountDialog::changeTab(int index) {
    if (mutating()) {
        const QSignalBlocker block(_tabs);
        _tabs->setCurrentIndex(_currentIndex);
        return;
    }
    if (index == _currentIndex || index < 0 || index >= _controls.size())
        return;
    _currentIndex = index;
    if (_tabs->currentIndex() != index) {
        const QSignalBlocker block(_tabs);
        _tabs->setCurrentIndex(index);
    }
    showTab(index);
}

void CustomerAccountDialog::showTab(int index) {
    // Only the tab shown may act; the others keep their state behind disabled controls.
    for (int i = 0; i < _controls.size(); ++i)
        _controls[i]->setControlsEnabled(i == index);
    if (!_tabViews[index]) {
        QPointer<CustomerAccountDialog> self(this);
        auto* view = new CustomerAccountTabView(
            static_cast<CustomerAccountTab>(index), _customerId, _dao, _controller, *_coordinator,
            [self] {
                if (self && self->_onChanged)
                    self->_onChanged();
            },
            _clock, _dictionaries, _controls[index]);
        view->setProperty("tabKey", _tabs->tabData(index));
        _controls[index]->setChild(view);
        _tabViews[index] = view;
        view->start();
    }
    _stack->setCurrentIndex(index);
}

void CustomerAccountDialog::close() {
    if (mutating())
        return;
    completeWorkspaceControl(this);
}
