#include "components/desktop/customer_receivable/customer_account_dialog.h"

#include "components/common/customer_receivable/customer_account_tab_model.h"
#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/customer_receivable/customer_account_filter_toolbar.h"
#include "components/desktop/customer_receivable/customer_advance_detail_panel.h"
#include "components/desktop/customer_receivable/customer_receipt_detail_panel.h"
#include "components/desktop/customer_receivable/customer_receivable_detail_panel.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "state/dictionary_bloc.h"
#include "utils/detached_task.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableWidget>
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

QStringList accountDialogHeaders(CustomerAccountTab tab) {
    switch (tab) {
        case CustomerAccountTab::receivable:
            return {QStringLiteral("应收日期"),   QStringLiteral("应收单号"), QStringLiteral("产品概览"),
                    QStringLiteral("发货记录数"), QStringLiteral("发货净额"), QStringLiteral("建单优惠"),
                    QStringLiteral("实际应收"),   QStringLiteral("已收"),     QStringLiteral("预收抵扣"),
                    QStringLiteral("未收"),       QStringLiteral("状态")};
        case CustomerAccountTab::receipt:
            return {QStringLiteral("收款日期"), QStringLiteral("收款单号"), QStringLiteral("实际到账"),
                    QStringLiteral("预收抵扣"), QStringLiteral("尾差优惠"), QStringLiteral("收款方式"),
                    QStringLiteral("应收单数"), QStringLiteral("是否开票"), QStringLiteral("状态")};
        case CustomerAccountTab::advance:
            break;
    }
    return {QStringLiteral("预收日期"), QStringLiteral("预收单号"), QStringLiteral("预收金额"),
            QStringLiteral("已使用"),   QStringLiteral("可用余额"), QStringLiteral("收款方式"),
            QStringLiteral("状态")};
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
    ring->setMaximumWidth(160);
    _progress = ring;
    layout->addWidget(_progress, 0, Qt::AlignCenter);

    _failure = new QWidget(this);
    auto* failure = new QVBoxLayout(_failure);
    failure->addWidget(new QLabel(QStringLiteral("单据加载失败，请重试"), _failure), 0, Qt::AlignCenter);
    _retry = new QPushButton(QStringLiteral("重试"), _failure);
    _retry->setObjectName(QStringLiteral("customerAccountRetry"));
    connect(_retry, &QPushButton::clicked, this, [this] { startDetached(_model->reload()); });
    failure->addWidget(_retry, 0, Qt::AlignCenter);
    layout->addWidget(_failure);

    _table = new QTableWidget(this);
    _table->setObjectName(QStringLiteral("customerAccountTable"));
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setDefaultSectionSize(46);
    _table->horizontalHeader()->setFixedHeight(42);
    _table->horizontalHeader()->setStretchLastSection(true);
    _table->setMinimumHeight(180);
    connect(_table, &QTableWidget::cellClicked, this, [this](int row, int) {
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
    });
    layout->addWidget(_table, 45);

    _more = new QPushButton(QStringLiteral("加载更多"), this);
    _more->setObjectName(QStringLiteral("customerAccountLoadMore"));
    _more->setFlat(true);
    _more->setFixedHeight(30);
    connect(_more, &QPushButton::clicked, this, [this] { startDetached(_model->loadMore()); });
    layout->addWidget(_more, 0, Qt::AlignCenter);

    _collapse = new QPushButton(this);
    _collapse->setObjectName(QStringLiteral("customerAccountCollapse"));
    _collapse->setFlat(true);
    _collapse->setFixedHeight(34);
    connect(_collapse, &QPushButton::clicked, this,
            [this] { _model->setDetailCollapsed(!_model->state().detailCollapsed); });
    layout->addWidget(_collapse, 0, Qt::AlignRight);

    auto* detailArea = new QWidget(this);
    _detailHolder = new QVBoxLayout(detailArea);
    _detailHolder->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(detailArea, 55);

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
    _progress->setVisible(loading);
    _failure->setVisible(failed);
    _retry->setEnabled(!locked);
    _table->setVisible(!loading && !failed);
    _more->setVisible(!loading && !failed && _model->hasMore());
    _more->setText(_model->loadingMore() ? QStringLiteral("加载中...") : QStringLiteral("加载更多"));
    _more->setEnabled(!_model->loadingMore() && !locked);
    _collapse->setVisible(!loading && !failed);
    _collapse->setText(collapsed ? QStringLiteral("展开详情") : QStringLiteral("收起详情"));
    _collapse->setEnabled(!locked);
    _detailHolder->parentWidget()->setVisible(!loading && !failed && !collapsed);
    if (!loading && !failed)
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
                        open(model.hooksController().receivables(),
                             &CustomerAccountTabModel::selectReceivable);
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
    const QStringList headers = accountDialogHeaders(_tab);
    _table->clear();
    _table->setColumnCount(static_cast<int>(headers.size()));
    _table->setHorizontalHeaderLabels(headers);
    const std::optional<QString> selected = _model->state().selectedId;
    std::vector<QStringList> rows;
    std::vector<std::optional<QString>> ids;
    const CustomerReceivableController& controller = _model->hooksController();
    switch (_tab) {
        case CustomerAccountTab::receivable:
            for (const CustomerReceivableBillVo& bill : controller.receivables()) {
                const bool visible = customerReceivableBillAmountVisible(bill);
                const auto money = [visible](const std::optional<Decimal>& a) {
                    return visible ? customerFinanceMoneyText(a) : QStringLiteral("***");
                };
                rows.push_back({accountDialogOrDash(bill.receivableDate), accountDialogOrDash(bill.code),
                                accountDialogOrDash(bill.firstBelongItemId),
                                bill.lineCount ? QString::number(*bill.lineCount) : QStringLiteral("-"),
                                money(bill.flowAmount), money(bill.billDiscountAmount),
                                money(bill.receivableAmount), money(bill.receivedAmount),
                                money(bill.advanceOffsetAmount), money(bill.unpaidAmount),
                                accountDialogDic(_dictionaries, QStringLiteral("biz_customer_receivable_sts"),
                                                 bill.sts)});
                ids.push_back(bill.id);
            }
            break;
        case CustomerAccountTab::receipt:
            for (const CustomerReceiptVo& receipt : controller.receipts()) {
                const bool visible = customerReceiptDetailAmountVisible(receipt);
                const auto money = [visible](const std::optional<Decimal>& a) {
                    return visible ? customerFinanceMoneyText(a) : QStringLiteral("***");
                };
                rows.push_back(
                    {accountDialogOrDash(receipt.receiptDate), accountDialogOrDash(receipt.code),
                     money(receipt.receivedAmount), money(receipt.advanceOffsetAmount),
                     money(receipt.discountAmount),
                     accountDialogDic(_dictionaries, QStringLiteral("biz_customer_receipt_way"),
                                      receipt.receiptWay),
                     QString::number(
                         receipt.applicationCount.value_or(static_cast<qint64>(receipt.applications.size()))),
                     accountDialogDic(_dictionaries, QStringLiteral("common_yon"), receipt.invoiced),
                     accountDialogDic(_dictionaries, QStringLiteral("biz_customer_finance_document_sts"),
                                      receipt.sts)});
                ids.push_back(receipt.id);
            }
            break;
        case CustomerAccountTab::advance:
            for (const CustomerAdvanceVo& advance : controller.advances()) {
                const bool visible = customerAdvanceDetailAmountVisible(advance);
                const auto money = [visible](const std::optional<Decimal>& a) {
                    return visible ? customerFinanceMoneyText(a) : QStringLiteral("***");
                };
                rows.push_back(
                    {accountDialogOrDash(advance.advanceDate), accountDialogOrDash(advance.code),
                     money(advance.advanceAmount), money(advance.offsetAmount), money(advance.balanceAmount),
                     accountDialogDic(_dictionaries, QStringLiteral("biz_customer_receipt_way"),
                                      advance.receiptWay),
                     accountDialogDic(_dictionaries, QStringLiteral("biz_customer_finance_document_sts"),
                                      advance.sts)});
                ids.push_back(advance.id);
            }
            break;
    }
    _table->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        for (int column = 0; column < rows[static_cast<size_t>(row)].size(); ++column)
            _table->setItem(row, column, new QTableWidgetItem(rows[static_cast<size_t>(row)][column]));
        if (selected && ids[static_cast<size_t>(row)] == selected)
            _table->selectRow(row);
    }
    if (rows.empty()) {
        _table->setRowCount(1);
        auto* empty = new QTableWidgetItem(accountDialogEmptyText(_tab));
        empty->setFlags(Qt::NoItemFlags);
        _table->setItem(0, 0, empty);
        _table->setSpan(0, 0, 1, _table->columnCount());
    }
    _table->setEnabled(!_model->interactionLocked());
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
        auto* none = new QLabel(QStringLiteral("请在上方选择一张单据查看详情"), this);
        none->setObjectName(QStringLiteral("noDocumentSelected"));
        none->setAlignment(Qt::AlignCenter);
        none->setFrameShape(QFrame::StyledPanel);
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
            c.onSave = [model](CustomerReceivableBillVo bill) {
                return model->saveReceivable(std::move(bill));
            };
            c.onSync = [model](QString docId) { return model->syncAllocationSnapshot(std::move(docId)); };
            c.onCancel = [model](QString docId) { return model->cancelDocument(std::move(docId)); };
            c.onMutated = reloadAfter;
            c.dictionaries = _dictionaries;
            if (auto* panel = qobject_cast<CustomerReceivableDetailPanel*>(_detail.data())) {
                panel->setConfig(std::move(c));
            } else {
                _detail = new CustomerReceivableDetailPanel(std::move(c), _clock, this);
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
                _detail = new CustomerReceiptDetailPanel(std::move(c), _clock, this);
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
                _detail = new CustomerAdvanceDetailPanel(std::move(c), _clock, this);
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
    const int receivableIndex = _tabs->addTab(QStringLiteral("应收单"));
    _tabs->setTabData(receivableIndex, QStringLiteral("receivable-account-tab"));
    const int receiptIndex = _tabs->addTab(QStringLiteral("收款记录"));
    _tabs->setTabData(receiptIndex, QStringLiteral("receipt-account-tab"));
    const int advanceIndex = _tabs->addTab(QStringLiteral("预收款"));
    _tabs->setTabData(advanceIndex, QStringLiteral("advance-account-tab"));
    _tabs->setCurrentIndex(_currentIndex);
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) { changeTab(index); });
    layout->addWidget(_tabs);

    auto* holder = new QWidget(this);
    holder->setMinimumWidth(1680);
    holder->setMinimumHeight(std::max(0, height - 110));
    _tabHolder = new QVBoxLayout(holder);
    _tabHolder->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(holder, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _close = new QPushButton(QStringLiteral("关闭"), this);
    _close->setObjectName(QStringLiteral("customerAccountClose"));
    connect(_close, &QPushButton::clicked, this, [this] { close(); });
    buttons->addWidget(_close);
    layout->addLayout(buttons);

    connect(_coordinator, &CustomerAccountMutationCoordinator::changed, this,
            [this] { onMutationChanged(); });
    showTab(_currentIndex);
}

CustomerAccountDialog::~CustomerAccountDialog() {
    // A write that still finishes later notifies nobody.
    _coordinator->dispose();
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
    if (index == _currentIndex)
        return;
    _currentIndex = index;
    if (_tabs->currentIndex() != index) {
        const QSignalBlocker block(_tabs);
        _tabs->setCurrentIndex(index);
    }
    showTab(index);
}

void CustomerAccountDialog::showTab(int index) {
    // The tab that is left loses its filters, selection and detail.
    if (_tabView) {
        _tabView->hide();
        _tabView->deleteLater();
    }
    QPointer<CustomerAccountDialog> self(this);
    _tabView = new CustomerAccountTabView(
        static_cast<CustomerAccountTab>(index), _customerId, _dao, _controller, *_coordinator,
        [self] {
            if (self && self->_onChanged)
                self->_onChanged();
        },
        _clock, _dictionaries, _tabHolder->parentWidget());
    _tabView->setProperty("tabKey", _tabs->tabData(index));
    _tabHolder->addWidget(_tabView);
    _tabView->start();
}

void CustomerAccountDialog::close() {
    if (mutating())
        return;
    completeWorkspaceControl(this);
}
