#include "components/common/external/external_cycle_dialog.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "components/desktop/data_table/basic_data_table.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "dao/dispatch/external_cycle_dao.h"
#include "model/biz/stock_vo.h"
#include "model/external/external_cycle_value.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString externalCycleParty(const ExternalCycleVo& cycle) {
    return cycle.traderName.value_or(QStringLiteral("对象不可用"));
}

QString externalCycleAvailability(const ExternalCycleVo& cycle) {
    return cycle.available == true ? QStringLiteral("当前可用") : QStringLiteral("当前不可用");
}

QLabel* externalCycleRed(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:#d9363e;"));
    label->hide();
    return label;
}

// The removal question: "移除" completes the dialog with true.
class ExternalCycleRemovalQuestion : public QWidget {
public:
    ExternalCycleRemovalQuestion(const QString& text, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("external-cycle-remove-question"));
        setMaximumWidth(368);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 12, 20, 16);
        CommonDialogTitle::Config title;
        title.title = QStringLiteral("移除登记");
        column->addWidget(new CommonDialogTitle(std::move(title), this));
        auto* body = new QLabel(text, this);
        body->setWordWrap(true);
        column->addWidget(body);
        auto* footer = new QHBoxLayout();
        footer->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("取消"), this);
        cancel->setObjectName(QStringLiteral("external-cycle-remove-cancel"));
        connect(cancel, &QPushButton::clicked, this, [this] { completeWorkspaceControl(this); });
        auto* remove = new QPushButton(QStringLiteral("移除"), this);
        remove->setObjectName(QStringLiteral("external-cycle-remove-confirm"));
        connect(remove, &QPushButton::clicked, this, [this] { completeWorkspaceControl(this, true); });
        footer->addWidget(cancel);
        footer->addWidget(remove);
        column->addLayout(footer);
    }
};

QCoro::Task<bool> externalCycleAsk(QWidget* context, WorkspaceContentBuilder builder) {
    try {
        auto pending = showWorkspaceControlDialog(std::move(builder), context);
        const QVariant result = co_await std::move(pending);
        co_return result.typeId() == QMetaType::Bool && result.toBool();
    } catch (const WorkspaceDialogUnavailable&) {
        co_return false;
    }
}

}  // namespace

ExternalCycleDialog::ExternalCycleDialog(std::shared_ptr<StockVo> stock, bool mobile, ExternalCycleDialogPorts ports,
                                         QWidget* parent)
    : QWidget(parent), _stock(std::move(stock)), _mobile(mobile), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("external-cycle-dialog"));
    if (!_ports.edit) {
        const std::shared_ptr<StockVo> node = _stock;
        const bool onMobile = _mobile;
        _ports.edit = [node, onMobile](QWidget* context, std::optional<ExternalCycleVo> cycle) -> QCoro::Task<bool> {
            WorkspaceContentBuilder builder = [node, cycle, onMobile](QWidget* parent) -> QWidget* {
                auto* editor = new CycleEditor(node, cycle, onMobile, parent);
                editor->onDone = [editor](bool saved) { completeWorkspaceControl(editor, saved); };
                return editor;
            };
            auto asking = externalCycleAsk(context, std::move(builder));
            co_return co_await std::move(asking);
        };
    }
    if (!_ports.confirmRemoval)
        _ports.confirmRemoval = [](QWidget* context, QString text) -> QCoro::Task<bool> {
            WorkspaceContentBuilder builder = [text](QWidget* parent) -> QWidget* {
                return new ExternalCycleRemovalQuestion(text, parent);
            };
            auto asking = externalCycleAsk(context, std::move(builder));
            co_return co_await std::move(asking);
        };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(8);
    CommonDialogTitle::Config title;
    title.title = (purchaseSide() ? QStringLiteral("供应商") : QStringLiteral("加工商")) + QStringLiteral("与常用周期");
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    auto* node = new QLabel(_stock && _stock->name ? *_stock->name : QString(), this);
    node->setObjectName(QStringLiteral("external-cycle-node"));
    node->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(node);
    auto* note = new QLabel(QStringLiteral("登记不代表已成交。周期可未知；修改只影响以后新单。"), this);
    note->setStyleSheet(QStringLiteral("color:#8c8c8c;"));
    note->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(note);
    _errorLine = externalCycleRed(this, QStringLiteral("external-cycle-error"));
    column->addWidget(_errorLine);

    QPointer<ExternalCycleDialog> self(this);
    auto* refreshButton = new QPushButton(QStringLiteral("刷新"), this);
    refreshButton->setObjectName(QStringLiteral("external-cycle-refresh"));
    connect(refreshButton, &QPushButton::clicked, this, [this] { startDetached(refresh()); });
    auto* registerButton = new QPushButton(QStringLiteral("登记对象"), this);
    registerButton->setObjectName(QStringLiteral("external-cycle-register"));
    registerButton->setProperty("filled", true);
    registerButton->setEnabled(writable());
    connect(registerButton, &QPushButton::clicked, this, [this] { startDetached(edit(std::nullopt)); });
    auto* closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("external-cycle-close"));
    connect(closeButton, &QPushButton::clicked, this, [this] { completeWorkspaceControl(this); });

    if (!_mobile) {
        auto* bar = new QHBoxLayout();
        bar->addStretch(1);
        bar->addWidget(refreshButton);
        bar->addWidget(registerButton);
        column->addLayout(bar);
        _holder = SearchDataHolder::create();
        const QString nodeId = _stock && _stock->id ? *_stock->id : QString();
        DataRowsBuilder rows = [](BasicDataSourceAsync&, const std::vector<JsonObject>& records) {
            QList<DataTableRow> out;
            for (const JsonObject& map : records) {
                const ExternalCycleVo cycle = ExternalCycleVo::fromJson(JsonValue(map));
                out.append(DataTableRow{map,
                                        {externalCycleParty(cycle), externalCycleAvailability(cycle),
                                         ExternalCycleValue::display(cycle.durationSeconds), QString()}});
            }
            return out;
        };
        DataPageLoader loader = [nodeId](std::shared_ptr<SearchDataHolder>,
                                         CommonPage page) -> QCoro::Task<std::optional<CommonPage>> {
            auto listing = ExternalCycleDao::list(nodeId, page.begin, page.pageSize);
            co_return std::optional<CommonPage>(co_await std::move(listing));
        };
        _source = new BasicDataSourceAsync(true, QStringLiteral("basic/external_cycle/r/list.ajax"), std::move(rows),
                                           _holder, std::move(loader), this);
        QList<DataColumn> columns;
        columns << DataColumn{QStringLiteral("登记对象"), 0, false, {}, {}};
        columns << DataColumn{QStringLiteral("当前可用性"), 120, false, {}, {}};
        columns << DataColumn{QStringLiteral("常用周期"), 120, false, {}, {}};
        columns << DataColumn{QStringLiteral("操作"), 150, false,
                              [self](const DataTableRow& row, int, QWidget* parent) -> QWidget* {
                                  if (!self)
                                      return nullptr;
                                  return self->actions(ExternalCycleVo::fromJson(JsonValue(row.record)), parent);
                              },
                              {}};
        BasicDataTableConfig table;
        table.source = _source;
        table.columns = columns;
        table.compact = true;
        table.minWidth = 640;
        _table = new BasicDataTable(std::move(table), AppClock::system(), this);
        _table->setObjectName(QStringLiteral("external-cycle-table"));
        _table->setMinimumSize(680, 360);
        column->addWidget(_table, 1);
        auto* footer = new QHBoxLayout();
        footer->addStretch(1);
        footer->addWidget(closeButton);
        column->addLayout(footer);
        return;
    }

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(420);
    scroll->setMinimumHeight(360);
    _list = new QWidget(scroll);
    _list->setObjectName(QStringLiteral("external-cycle-list"));
    _listRows = new QVBoxLayout(_list);
    _listRows->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(_list);
    column->addWidget(scroll, 1);
    auto* footer = new QHBoxLayout();
    footer->addWidget(refreshButton);
    footer->addStretch(1);
    footer->addWidget(registerButton);
    footer->addWidget(closeButton);
    column->addLayout(footer);
    rebuildMobileList();
    startDetached(refresh());
}

ExternalCycleDialog::~ExternalCycleDialog() {
    // The table follows the source until it goes: it goes first.
    delete _table;
    if (_source)
        _source->dispose();
}

bool ExternalCycleDialog::writable() const {
    BlocProvider* provider = BlocProvider::instance();
    return provider && provider->userDetailBLoC().hasResource(QStringLiteral("basic_external_cycle_w"));
}

bool ExternalCycleDialog::purchaseSide() const {
    return _stock && _stock->type == QStringLiteral("Purchase");
}

void ExternalCycleDialog::showError() {
    _errorLine->setText(_error);
    _errorLine->setVisible(!_error.isEmpty());
}

QWidget* ExternalCycleDialog::actions(const ExternalCycleVo& cycle, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* change = new QPushButton(QStringLiteral("修改"), box);
    change->setObjectName(QStringLiteral("external-cycle-edit"));
    auto* remove = new QPushButton(QStringLiteral("移除"), box);
    remove->setObjectName(QStringLiteral("external-cycle-remove"));
    change->setEnabled(writable());
    remove->setEnabled(writable());
    QPointer<ExternalCycleDialog> self(this);
    connect(change, &QPushButton::clicked, this, [self, cycle] {
        if (self)
            startDetached(self->edit(cycle));
    });
    connect(remove, &QPushButton::clicked, this, [self, cycle] {
        if (self)
            startDetached(self->remove(cycle));
    });
    row->addWidget(change);
    row->addWidget(remove);
    row->addStretch(1);
    return box;
}

QCoro::Task<> ExternalCycleDialog::refresh(bool more) {
    if (!_mobile) {
        if (_source)
            _source->refreshDatasource();
        co_return;
    }
    QPointer<ExternalCycleDialog> self(this);
    _loading = true;
    _error.clear();
    showError();
    rebuildMobileList();
    const qint64 begin = more ? _cycles.size() : 0;
    try {
        auto listing = ExternalCycleDao::list(_stock && _stock->id ? *_stock->id : QString(), begin, 20);
        const CommonPage page = co_await std::move(listing);
        if (!self)
            co_return;
        QList<ExternalCycleVo> read;
        for (const JsonObject& map : page.dataList.value_or(std::vector<JsonObject>()))
            read << ExternalCycleVo::fromJson(JsonValue(map));
        _cycles = more ? _cycles + read : read;
        _total = page.total;
    } catch (...) {
        if (!self)
            co_return;
        _error = QStringLiteral("读取失败，请刷新重试");
    }
    _loading = false;
    showError();
    rebuildMobileList();
}

void ExternalCycleDialog::rebuildMobileList() {
    if (!_listRows)
        return;
    while (QLayoutItem* item = _listRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ExternalCycleVo& cycle : _cycles) {
        auto* card = new QFrame(_list);
        card->setObjectName(QStringLiteral("external-cycle-card"));
        card->setStyleSheet(QStringLiteral("#external-cycle-card{border:1px solid #e5e5e5;border-radius:6px;}"));
        auto* lines = new QVBoxLayout(card);
        lines->addWidget(new QLabel(externalCycleParty(cycle), card));
        auto* state = new QLabel(externalCycleAvailability(cycle) + QStringLiteral(" · 常用周期 ") +
                                     ExternalCycleValue::display(cycle.durationSeconds),
                                 card);
        state->setObjectName(QStringLiteral("external-cycle-card-state"));
        lines->addWidget(state);
        lines->addWidget(actions(cycle, card));
        // The list grows with its cards; the scroll area scrolls it.
        card->setMinimumHeight(card->sizeHint().height());
        _listRows->addWidget(card);
    }
    if (_cycles.isEmpty() && !_loading) {
        auto* empty = new QLabel(QStringLiteral("本节点尚无可见登记，可从基础资料主动登记。"), _list);
        empty->setObjectName(QStringLiteral("external-cycle-empty"));
        empty->setWordWrap(true);
        _listRows->addWidget(empty);
    }
    if (_cycles.size() < _total) {
        auto* more = new QPushButton(QStringLiteral("加载更多"), _list);
        more->setObjectName(QStringLiteral("external-cycle-more"));
        more->setEnabled(!_loading);
        connect(more, &QPushButton::clicked, this, [this] { startDetached(refresh(true)); });
        _listRows->addWidget(more);
    }
    if (_loading) {
        auto* busy = new QLabel(QStringLiteral("加载中…"), _list);
        busy->setObjectName(QStringLiteral("external-cycle-loading"));
        _listRows->addWidget(busy, 0, Qt::AlignCenter);
    }
    _listRows->addStretch(1);
}

QCoro::Task<> ExternalCycleDialog::edit(std::optional<ExternalCycleVo> cycle) {
    QPointer<ExternalCycleDialog> self(this);
    auto editing = _ports.edit(this, std::move(cycle));
    const bool saved = co_await std::move(editing);
    if (saved && self) {
        auto reading = refresh();
        co_await std::move(reading);
    }
}

QCoro::Task<> ExternalCycleDialog::remove(ExternalCycleVo cycle) {
    QPointer<ExternalCycleDialog> self(this);
    const QString text = QStringLiteral("移除 ") + cycle.traderName.value_or(QStringLiteral("该对象")) +
                         QStringLiteral(" 与本节点的登记？主数据及已有派工保留。");
    auto asking = _ports.confirmRemoval(this, text);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    try {
        auto removing = ExternalCycleDao::remove(cycle);
        co_await std::move(removing);
        if (!self)
            co_return;
        auto reading = refresh();
        co_await std::move(reading);
    } catch (...) {
        if (!self)
            co_return;
        _error = QStringLiteral("移除失败或记录已变更；请刷新核对后重试");
        showError();
    }
}

CycleEditor::CycleEditor(std::shared_ptr<StockVo> stock, std::optional<ExternalCycleVo> cycle, bool mobile,
                         QWidget* parent)
    : QWidget(parent), _stock(std::move(stock)), _cycle(std::move(cycle)), _mobile(mobile) {
    setObjectName(QStringLiteral("external-cycle-editor"));
    if (_cycle) {
        _traderId = _cycle->traderId;
        _expectedRevision = _cycle->revision;
    }
    if (_mobile) {
        setFixedWidth(400);
    } else {
        setMinimumWidth(340);
        setMaximumWidth(368);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(8);
    CommonDialogTitle::Config title;
    title.title = _cycle ? QStringLiteral("修改常用周期") : QStringLiteral("登记对象");
    title.onClose = [this] {
        if (!_saving && onDone)
            onDone(false);
    };
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    if (_cycle) {
        auto* party = new QLabel(externalCycleParty(*_cycle), this);
        party->setObjectName(QStringLiteral("external-cycle-party"));
        column->addWidget(party);
    } else {
        auto* caption = new QLabel(form_label::labelHtml(QStringLiteral("登记对象"), false, true), this);
        caption->setTextFormat(Qt::RichText);
        column->addWidget(caption);
        SelectMasterDataConfig picker;
        picker.isRequired = true;
        picker.onChanged = [this](const BasicLocalVoPtr& record) {
            choose(record ? record->id : std::nullopt);
        };
        const bool purchase = _stock && _stock->type == QStringLiteral("Purchase");
        QWidget* select = purchase ? static_cast<QWidget*>(new SelectSupplier(std::move(picker), this))
                                   : static_cast<QWidget*>(new SelectPartner(std::move(picker), this));
        select->setObjectName(QStringLiteral("external-cycle-party-picker"));
        column->addWidget(select);
        _partyError = externalCycleRed(this, QStringLiteral("external-cycle-party-error"));
        column->addWidget(_partyError);
    }
    column->addWidget(new QLabel(QStringLiteral("常用周期（留空为未知）"), this));
    auto* row = new QHBoxLayout();
    _input = new QLineEdit(_cycle ? _cycle->durationSeconds.value_or(QString()) : QString(), this);
    _input->setObjectName(QStringLiteral("external-cycle-editor-input"));
    _input->setPlaceholderText(QStringLiteral("留空表示未知，0有效"));
    row->addWidget(_input, 1);
    _unitBox = new QComboBox(this);
    _unitBox->setObjectName(QStringLiteral("external-cycle-editor-unit"));
    _unitBox->addItems({QStringLiteral("天"), QStringLiteral("小时"), QStringLiteral("秒")});
    _unitBox->setCurrentText(QStringLiteral("秒"));
    row->addWidget(_unitBox);
    column->addLayout(row);
    _error = externalCycleRed(this, QStringLiteral("external-cycle-editor-error"));
    column->addWidget(_error);
    auto* note = new QLabel(QStringLiteral("只维护本节点的常用值，不修改已有派工。"), this);
    note->setStyleSheet(QStringLiteral("color:#8c8c8c;"));
    column->addWidget(note);
    _messageLine = new QLabel(this);
    _messageLine->setObjectName(QStringLiteral("external-cycle-editor-message"));
    _messageLine->setWordWrap(true);
    _messageLine->hide();
    column->addWidget(_messageLine);
    if (_cycle) {
        _reload = new QPushButton(QStringLiteral("刷新记录并保留输入"), this);
        _reload->setObjectName(QStringLiteral("external-cycle-editor-reload"));
        _reload->hide();
        connect(_reload, &QPushButton::clicked, this, [this] { startDetached(reload()); });
        column->addWidget(_reload, 0, Qt::AlignLeft);
    }
    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("external-cycle-editor-cancel"));
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (onDone)
            onDone(false);
    });
    _saveButton = new QPushButton(QStringLiteral("保存"), this);
    _saveButton->setObjectName(QStringLiteral("external-cycle-editor-save"));
    connect(_saveButton, &QPushButton::clicked, this, [this] { startDetached(save()); });
    footer->addWidget(_cancel);
    footer->addWidget(_saveButton);
    column->addLayout(footer);
}

CycleEditor::~CycleEditor() = default;

void CycleEditor::choose(std::optional<QString> traderId) {
    _traderId = std::move(traderId);
    if (_partyError && _traderId)
        _partyError->hide();
}

bool CycleEditor::validate() {
    _inputError.clear();
    try {
        ExternalCycleValue::seconds(_input->text(), _unitBox->currentText(), false);
    } catch (const FormatException& error) {
        _inputError = error.message();
    }
    bool party = true;
    if (!_cycle && !_traderId) {
        party = false;
        _partyError->setText(QStringLiteral("此字段为必填项"));
        _partyError->show();
    }
    showState();
    return _inputError.isEmpty() && party;
}

void CycleEditor::showState() {
    _error->setText(_inputError);
    _error->setVisible(!_inputError.isEmpty());
    _messageLine->setText(_message);
    _messageLine->setVisible(!_message.isEmpty());
    if (_reload)
        _reload->setVisible(!_message.isEmpty());
    _saveButton->setEnabled(!_saving);
    _cancel->setEnabled(!_saving);
}

QCoro::Task<> CycleEditor::save() {
    if (_saving || !validate())
        co_return;
    QPointer<CycleEditor> self(this);
    _saving = true;
    showState();
    const std::optional<QString> seconds = ExternalCycleValue::seconds(_input->text(), _unitBox->currentText(), false);
    const bool purchase = _stock && _stock->type == QStringLiteral("Purchase");
    bool saved = false;
    try {
        auto saving = ExternalCycleDao::save(seconds, _expectedRevision, _cycle ? _cycle->id : std::nullopt,
                                             _stock && _stock->id ? *_stock->id : QString(),
                                             _traderId.value_or(QString()),
                                             purchase ? QStringLiteral("PURCHASE") : QStringLiteral("OUTSOURCE"));
        co_await std::move(saving);
        saved = true;
    } catch (...) {
        if (!self)
            co_return;
        _message = QStringLiteral("保存失败或记录已变更。输入已保留；刷新记录后核对当前值再保存。");
    }
    if (!self)
        co_return;
    _saving = false;
    showState();
    if (saved && onDone)
        onDone(true);
}

QCoro::Task<> CycleEditor::reload() {
    if (!_cycle)
        co_return;
    QPointer<CycleEditor> self(this);
    const bool purchase = _stock && _stock->type == QStringLiteral("Purchase");
    ExternalCycleNodeRequest query;
    query.nodeId = _stock && _stock->id ? *_stock->id : QString();
    query.traderType = purchase ? QStringLiteral("PURCHASE") : QStringLiteral("OUTSOURCE");
    query.traderId = _traderId;
    try {
        auto reading = ExternalCycleDao::context({query});
        const std::vector<ExternalCycleContextVo> contexts = co_await std::move(reading);
        if (!self)
            co_return;
        const std::optional<ExternalCycleVo> current =
            contexts.size() == 1 ? contexts.front().selected : std::optional<ExternalCycleVo>();
        _expectedRevision = current ? current->revision : std::nullopt;
        if (current && current->id == _cycle->id)
            _message = QStringLiteral("已刷新：当前常用周期 ") + ExternalCycleValue::display(current->durationSeconds) +
                       QStringLiteral("；你的输入仍保留，请核对后保存。");
        else
            _message = QStringLiteral("原登记已移除。请关闭并重新登记；输入 ") + _input->text() + QStringLiteral(" ") +
                       _unitBox->currentText() + QStringLiteral(" 已保留。");
    } catch (...) {
        if (!self)
            co_return;
        _message = QStringLiteral("刷新失败；输入仍保留");
    }
    showState();
}

QCoro::Task<> showExternalCycles(QWidget* context, std::shared_ptr<StockVo> stock, bool mobile) {
    WorkspaceContentBuilder builder = [stock, mobile](QWidget* parent) -> QWidget* {
        return new ExternalCycleDialog(stock, mobile, {}, parent);
    };
    try {
        auto shown = showWorkspaceControlDialog(std::move(builder), context);
        co_await std::move(shown);
    } catch (const WorkspaceDialogUnavailable&) {
    }
}

void registerExternalCycleOpeners(NodeOperationOpeners& openers) {
    openers.set(NodeCardButtonId::externalCycles,
                [](NodeOperationLaunchInputs in, NodeOperationReceiptCallback) -> QCoro::Task<std::optional<bool>> {
                    if (!in.context || !in.stock)
                        co_return std::nullopt;
                    auto shown = showExternalCycles(in.context.data(), in.stock, in.mobile);
                    co_await std::move(shown);
                    co_return std::nullopt;
                });
}
