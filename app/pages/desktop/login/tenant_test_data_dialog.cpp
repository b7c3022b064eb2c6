#include "pages/desktop/login/tenant_test_data_dialog.h"

#include "components/desktop/common/dialog_chrome.h"
#include "pages/desktop/login/tenant_test_data_controller.h"
#include "services/tenant_test_data/tenant_test_data_registry.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QButtonGroup>
#include <QCoroFuture>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString tenantDataLabelOf(const QString& value, std::initializer_list<std::pair<const char*, const char*>> table) {
    for (const auto& [key, label] : table) {
        if (value == QLatin1String(key))
            return QString::fromUtf8(label);
    }
    return value;
}

QString tenantDataStageName(const QString& name) {
    return tenantDataLabelOf(name, {{"database", "数据库"},
                                    {"tenant", "业务库"},
                                    {"master", "主库"},
                                    {"databaseCache", "数据库缓存"},
                                    {"tenantCache", "业务缓存"},
                                    {"masterCache", "主库缓存"},
                                    {"cache", "缓存同步"},
                                    {"postCommit", "提交后处理"}});
}

QString tenantDataStageState(const QString& state) {
    return tenantDataLabelOf(state, {{"COMMITTED", "已提交"},
                                     {"COMPLETED", "已完成"},
                                     {"NOT_STARTED", "未开始"},
                                     {"ROLLED_BACK", "已回滚"},
                                     {"UNKNOWN", "未知"},
                                     {"PARTIAL", "部分完成"},
                                     {"FAILED", "失败"}});
}

QString tenantDataScopeText(bool everything) {
    return everything
               ? QStringLiteral("清除：全部业务事实与历史、库存/在制/流转、排程产物，以及用户维护的基础资料、业务绑定和排程配置。"
                                "恢复四个初始单位与通用工艺等最小初始化。")
               : QStringLiteral("清除：订单/派工、采购/委外、准备/报工/工资、库存/在制/流转、业务款项与历史、临时备库目标及排程产物。"
                                "保留：单位、人员、设备、合作商、仓库、产品与节点图、日历/产能/准备依据、排程配置与长期安全库存；"
                                "长期库存可重新产生补库需求。");
}

QCoro::Task<> tenantDataAwaitRound(QFuture<void> round) {
    co_await round;
}

QString tenantDataPickDirectory(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

}  // namespace

DesktopTenantTestDataDialog::DesktopTenantTestDataDialog(TenantVo tenant,
                                                         std::shared_ptr<DesktopTenantTestDataController> controller,
                                                         bool rebuild, Options options, QWidget* parent)
    : QDialog(parent)
    , _tenant(std::move(tenant))
    , _controller(std::move(controller))
    , _rebuild(rebuild)
    , _options(std::move(options)) {
    setObjectName(QStringLiteral("tenantDataDialog"));
    setModal(true);
    setMaximumWidth(680);
    setMinimumWidth(560);
    setAttribute(Qt::WA_DeleteOnClose);
    if (!_options.loadRegistry)
        _options.loadRegistry = [](QString path) { return loadTenantTestDataRegistry(std::move(path)); };
    if (!_options.pickDirectory)
        _options.pickDirectory = tenantDataPickDirectory;
    const QList<RebuildManifest> manifests = _controller->registry()->manifests();
    if (!manifests.isEmpty())
        _manifest = manifests.first();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(0);
    CommonDialogTitle::Config title;
    title.title = rebuild ? QStringLiteral("测试数据重建") : QStringLiteral("清空数据");
    title.onClose = [this] { reject(); };
    _title = new CommonDialogTitle(title, this);
    _title->setObjectName(QStringLiteral("tenantDataTitle"));
    layout->addWidget(_title);
    auto* content = new QWidget(this);
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(24, 12, 24, 12);
    _body->setSpacing(10);
    layout->addWidget(content, 1);

    addLabel(QStringLiteral("tenantDataTarget"), true)
        ->setText(QStringLiteral("目标企业：") + _tenant.name.value_or(QStringLiteral("未命名企业")));

    if (_rebuild) {
        _directoryText = new QLineEdit(content);
        _directoryText->setObjectName(QStringLiteral("tenant-data-directory"));
        _directoryText->setPlaceholderText(QStringLiteral("选择或输入数据文件夹路径"));
        _directoryText->setText(_controller->directoryPath().value_or(QString()));
        connect(_directoryText, &QLineEdit::textEdited, this, [this] {
            _manifest.reset();
            _directoryMessage.reset();
            refresh();
        });
        _body->addWidget(_directoryText);
        auto* buttons = new QHBoxLayout();
        _pick = new QPushButton(QStringLiteral("选择文件夹"), content);
        _pick->setObjectName(QStringLiteral("tenant-data-pick-directory"));
        _load = new QPushButton(QStringLiteral("读取目录"), content);
        _load->setObjectName(QStringLiteral("tenant-data-load-directory"));
        connect(_pick, &QPushButton::clicked, this, [this] { startDetached(loadDirectory(true)); });
        connect(_load, &QPushButton::clicked, this, [this] { startDetached(loadDirectory(false)); });
        buttons->addWidget(_pick);
        buttons->addWidget(_load);
        buttons->addStretch();
        _body->addLayout(buttons);
        _directoryBar = new QProgressBar(content);
        _directoryBar->setObjectName(QStringLiteral("tenantDataDirectoryProgress"));
        _directoryBar->setRange(0, 0);
        _directoryBar->setMaximumHeight(4);
        _directoryBar->setTextVisible(false);
        _body->addWidget(_directoryBar);
        _directoryMessageLabel = addLabel(QStringLiteral("tenantDataDirectoryMessage"));
        _directoryMessageLabel->setStyleSheet(QStringLiteral("color: #FFD03050;"));
        _templateName = addLabel(QStringLiteral("tenantDataTemplateName"), true);
        _templateDescription = addLabel(QStringLiteral("tenantDataTemplateDescription"));
        _sceneTime = addLabel(QStringLiteral("tenantDataSceneTime"));
        addLabel(QStringLiteral("tenantDataRebuildNote"))
            ->setText(QStringLiteral("包含全面清空，然后按模板创建并完成最终核对。"));
    } else {
        auto* modes = new QHBoxLayout();
        auto* group = new QButtonGroup(this);
        _business = new QRadioButton(QStringLiteral("仅清业务"), content);
        _business->setObjectName(QStringLiteral("tenantDataModeBusiness"));
        _all = new QRadioButton(QStringLiteral("全面清空"), content);
        _all->setObjectName(QStringLiteral("tenantDataModeAll"));
        group->addButton(_business);
        group->addButton(_all);
        _business->setChecked(true);
        connect(_business, &QRadioButton::toggled, this, [this](bool on) {
            _clearMode = on ? TenantTestDataClearMode::business : TenantTestDataClearMode::all;
            refresh();
        });
        modes->addWidget(_business);
        modes->addWidget(_all);
        modes->addStretch();
        _body->addLayout(modes);
    }
    _scope = addLabel(QStringLiteral("tenantDataScope"));
    addLabel(QStringLiteral("tenantDataKeep"))
        ->setText(QStringLiteral("始终保留：企业与数据源、账号/成员、角色与资源授权、订阅和计费、全局字典、安全审计及用户 Work。"
                                 "失效业务引用不可继续使用。"));
    QLabel* warning = addLabel(QStringLiteral("tenantDataWarning"), true);
    warning->setText(QStringLiteral("此操作不可撤销。请确认目标企业和清理范围。"));
    warning->setStyleSheet(QStringLiteral("color: #FFD03050;"));
    _progress = addLabel(QStringLiteral("tenantDataProgress"));
    _runBar = new QProgressBar(content);
    _runBar->setObjectName(QStringLiteral("tenantDataRunBar"));
    _runBar->setRange(0, 0);
    _runBar->setMaximumHeight(4);
    _runBar->setTextVisible(false);
    _body->addWidget(_runBar);
    _headline = addLabel(QStringLiteral("tenantDataHeadline"), true);
    _round = addLabel(QStringLiteral("tenantDataRound"));
    _reportLine = addLabel(QStringLiteral("tenantDataReport"));
    _clearLine = addLabel(QStringLiteral("tenantDataClearResult"));
    _reportClearLine = addLabel(QStringLiteral("tenantDataReportClear"));
    _errorLine = addLabel(QStringLiteral("tenantDataError"));
    _errorLine->setStyleSheet(QStringLiteral("color: #FFD03050;"));
    _refreshing = addLabel(QStringLiteral("tenantDataRefreshing"));
    _refreshing->setText(QStringLiteral("正在刷新身份、企业列表与本地缓存…"));
    _refreshLine = addLabel(QStringLiteral("tenantDataRefresh"));

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(24, 0, 24, 0);
    footer->addStretch();
    _cancel = new QPushButton(this);
    _cancel->setObjectName(QStringLiteral("tenantDataCancel"));
    connect(_cancel, &QPushButton::clicked, this, [this] { reject(); });
    _again = new QPushButton(QStringLiteral("开始新一轮（重新确认）"), this);
    _again->setObjectName(QStringLiteral("tenantDataNewRound"));
    connect(_again, &QPushButton::clicked, this, [this] { newRound(); });
    _confirm = new QPushButton(this);
    _confirm->setObjectName(QStringLiteral("tenant-data-confirm"));
    _confirm->setStyleSheet(QStringLiteral("QPushButton { background: #FFD03050; color: white; padding: 6px 16px; "
                                           "border-radius: 4px; } QPushButton:disabled { background: #FFE5B8C0; }"));
    connect(_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    footer->addWidget(_cancel);
    footer->addWidget(_again);
    footer->addWidget(_confirm);
    layout->addLayout(footer);

    connect(_controller.get(), &DesktopTenantTestDataController::changed, this, [this] { refresh(); });
    refresh();
}

DesktopTenantTestDataDialog::~DesktopTenantTestDataDialog() = default;

QLabel* DesktopTenantTestDataDialog::addLabel(const QString& objectName, bool bold) {
    auto* label = new QLabel(_body->parentWidget());
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    _body->addWidget(label);
    return label;
}

QString DesktopTenantTestDataDialog::phaseLabel(const QString& phase) {
    return tenantDataLabelOf(phase, {{"preflight", "预检"},
                                     {"clear", "清空"},
                                     {"context", "刷新目标身份"},
                                     {"create", "创建"},
                                     {"created", "创建已确认"},
                                     {"verify", "最终核对"},
                                     {"completed", "完成"}});
}

QString DesktopTenantTestDataDialog::outcomeLabel(const QString& outcome) {
    return tenantDataLabelOf(outcome, {{"COMPLETED", "已完成"}, {"PARTIAL", "部分完成"}, {"UNKNOWN", "未知"}});
}

QString DesktopTenantTestDataDialog::stageList(const JsonObject& stages) {
    QStringList parts;
    for (const JsonObject::Member& stage : stages) {
        const QString* state = stage.second.asString();
        parts.append(tenantDataStageName(stage.first) + QStringLiteral("：") +
                     tenantDataStageState(state ? *state : QString()));
    }
    return parts.join(QStringLiteral("，"));
}

bool DesktopTenantTestDataDialog::closable() const {
    return !_controller->running() && !_loadingDirectory;
}

void DesktopTenantTestDataDialog::reject() {
    if (closable())
        QDialog::reject();
}

void DesktopTenantTestDataDialog::keyPressEvent(QKeyEvent* event) {
    // Escape never closes the dialog; only the close button and "取消" do, when allowed.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DesktopTenantTestDataDialog::refresh() {
    const DesktopTenantTestDataController& c = *_controller;
    const bool idle = !c.running();
    const bool editable = idle && !_confirmed && !_loadingDirectory;
    if (QToolButton* close = _title->closeButton())
        close->setEnabled(closable());
    if (_rebuild) {
        _directoryText->setEnabled(editable);
        _pick->setEnabled(editable);
        _load->setEnabled(editable);
        _directoryBar->setVisible(_loadingDirectory);
        _directoryMessageLabel->setVisible(_directoryMessage.has_value());
        _directoryMessageLabel->setText(_directoryMessage.value_or(QString()));
        _templateName->setVisible(_manifest.has_value());
        if (_manifest)
            _templateName->setText(_manifest->name + QStringLiteral(" · ") + _manifest->identity());
        _templateDescription->setText(_manifest ? _manifest->description
                                                : QStringLiteral("请先选择数据目录，读取并校验通过后才能重建。"));
        _sceneTime->setText(QStringLiteral("场景时间（北京时间）：") +
                            (_confirmed && c.report() ? c.report()->anchorAt : c.anchorAt()));
    } else {
        _business->setEnabled(idle && !_confirmed);
        _all->setEnabled(idle && !_confirmed);
    }
    _scope->setText(tenantDataScopeText(_rebuild || _clearMode == TenantTestDataClearMode::all));

    const bool showProgress = _confirmed && c.progress();
    _progress->setVisible(showProgress);
    if (showProgress) {
        const RebuildProgress& p = *c.progress();
        _progress->setText(phaseLabel(p.phase) + QStringLiteral(" · 已确认 ") + QString::number(p.completed) +
                           QStringLiteral("/") + QString::number(p.total) +
                           (p.key ? QStringLiteral(" · ") + *p.key : QString()));
    }
    _runBar->setVisible(showProgress && !idle);

    const bool outcome = _confirmed && c.writeState();
    QString headline;
    if (outcome) {
        if (c.successful())
            headline = _rebuild ? QStringLiteral("重建完成，最终核对通过。") : QStringLiteral("清空完成，数据库与缓存阶段已确认。");
        else if (*c.writeState() == RebuildWriteState::unknown)
            headline = QStringLiteral("结果未知：保留本轮身份与已确认进度。请先独立核对，不会自动重放。");
        else if (c.progress() && c.progress()->phase == QLatin1String("preflight"))
            headline = QStringLiteral("本轮未完成：尚未执行清理，原数据未删除。");
        else
            headline = QStringLiteral("本轮未完成：已确认提交仍然有效，后续步骤已停止。");
    }
    _headline->setVisible(outcome);
    _headline->setText(headline);
    _round->setVisible(outcome);
    _round->setText(QStringLiteral("本轮：") + c.roundId().value_or(QString()));
    _reportLine->setVisible(outcome && c.report());
    if (outcome && c.report())
        _reportLine->setText(QStringLiteral("模板：") + c.report()->templateIdentity + QStringLiteral("；已确认创建 ") +
                             QString::number(c.report()->receipts.size()) + QStringLiteral("；核对通过 ") +
                             QString::number(c.report()->checks.size()));
    _clearLine->setVisible(outcome && c.clearResult());
    if (outcome && c.clearResult())
        _clearLine->setText(QStringLiteral("清理：") + outcomeLabel(c.clearResult()->outcome) + QStringLiteral("；") +
                            stageList(c.clearResult()->stages));
    const bool reportClear = outcome && c.report() && c.report()->clearResult;
    _reportClearLine->setVisible(reportClear);
    if (reportClear) {
        const JsonObject& cleared = *c.report()->clearResult;
        const QString* reportOutcome = cleared.value(u"outcome").asString();
        const JsonObject* stages = cleared.value(u"stages").asObject();
        _reportClearLine->setText(QStringLiteral("清理阶段：") + outcomeLabel(reportOutcome ? *reportOutcome : QString()) +
                                  QStringLiteral("；") + (stages ? stageList(*stages) : QString()));
    }
    _errorLine->setVisible(outcome && c.error());
    _errorLine->setText(c.error().value_or(QString()));
    _refreshing->setVisible(outcome && !idle);
    _refreshLine->setVisible(outcome && c.refreshed());
    if (c.refreshed())
        _refreshLine->setText(*c.refreshed()
                                  ? QStringLiteral("身份、企业列表和本地缓存已重新同步，旧页面引用已退出。")
                                  : QStringLiteral("随后身份/列表/本地缓存刷新未完成；这不改变上述写入结果。可关闭窗口独立读取或进入其它企业，"
                                                   "请勿用再次清空代替刷新。"));

    _cancel->setText(_confirmed ? QStringLiteral("关闭") : QStringLiteral("取消"));
    _cancel->setEnabled(closable());
    _confirm->setVisible(!_confirmed);
    _confirm->setText(_rebuild ? QStringLiteral("确认全面清空并重建")
                               : _clearMode == TenantTestDataClearMode::all ? QStringLiteral("确认全面清空")
                                                                            : QStringLiteral("确认仅清业务"));
    _confirm->setEnabled(idle && !_loadingDirectory && _tenant.id && (!_rebuild || _manifest));
    _again->setVisible(_confirmed && idle);
    adjustSize();
}

void DesktopTenantTestDataDialog::confirm() {
    if (!_confirm->isEnabled() || !_tenant.id)
        return;
    _confirmed = true;
    std::optional<TenantTestDataClearMode> mode;
    std::optional<RebuildManifest> manifest;
    if (_rebuild)
        manifest = _manifest;
    else
        mode = _clearMode;
    try {
        // The round keeps its own failures; whatever escapes it goes to the error log.
        startDetached(tenantDataAwaitRound(_controller->execute(mode, *_tenant.id, manifest)));
    } catch (const TarnoError& error) {
        _confirmed = false;
        _directoryMessage = error.message();
    }
    refresh();
}

void DesktopTenantTestDataDialog::newRound() {
    _controller->prepareConfirmation();
    _confirmed = false;
    refresh();
}

QCoro::Task<> DesktopTenantTestDataDialog::loadDirectory(bool browse) {
    if (_loadingDirectory || _controller->running())
        co_return;
    QPointer<DesktopTenantTestDataDialog> self(this);
    _loadingDirectory = true;
    _directoryMessage.reset();
    refresh();
    try {
        QString path;
        bool cancelled = false;
        if (browse) {
            path = _options.pickDirectory(this, QStringLiteral("选择测试数据目录"), _directoryText->text().trimmed());
            cancelled = path.isEmpty();
        } else {
            path = _directoryText->text().trimmed();
        }
        if (!cancelled) {
            if (path.isEmpty())
                throw FormatException(QStringLiteral("请选择或输入数据文件夹路径"));
            _directoryText->setText(path);
            _manifest.reset();
            // A failed reading leaves no template behind.
            _controller->replaceTemplates(createTenantTestDataRegistry(), path);
            auto loading = _options.loadRegistry(path);
            std::shared_ptr<RebuildRegistry> registry = co_await std::move(loading);
            if (!self)
                co_return;
            _controller->replaceTemplates(registry, path);
            const QList<RebuildManifest> manifests = registry->manifests();
            if (!manifests.isEmpty())
                _manifest = manifests.first();
        }
    } catch (const TenantTestDataFileError& error) {
        if (self)
            _directoryMessage = QStringLiteral("无法读取目录文件：") + error.path() + QStringLiteral("（") +
                                (error.osMessage().isEmpty() ? QString::fromUtf8(error.what()) : error.osMessage()) +
                                QStringLiteral("）");
    } catch (const FormatException& error) {
        if (self)
            _directoryMessage = QStringLiteral("数据目录校验失败：") + error.message();
    } catch (...) {
        if (self)
            _directoryMessage = QStringLiteral("选择或读取目录失败：") + describeError(std::current_exception()) +
                                QStringLiteral("。可直接输入文件夹路径后点击“读取目录”。");
    }
    if (!self)
        co_return;
    _loadingDirectory = false;
    refresh();
}

DesktopTenantTestDataActions::DesktopTenantTestDataActions(TenantVo tenant,
                                                           std::shared_ptr<DesktopTenantTestDataController> controller,
                                                           DesktopTenantTestDataDialog::Options options,
                                                           QWidget* parent)
    : QToolButton(parent), _tenant(std::move(tenant)), _controller(std::move(controller)), _options(std::move(options)) {
    setObjectName(QStringLiteral("tenant-data-menu-") + QString::number(_tenant.id.value_or(0)));
    setText(QStringLiteral("⋯"));
    setToolTip(QStringLiteral("测试数据"));
    setAutoRaise(true);
    setFixedSize(32, 32);
    setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 4px; font-size: 16px; } "
                                 "QToolButton:hover { background: #FFEEF0F3; } QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tenantDataMenu"));
    QAction* clear = menu->addAction(QStringLiteral("清空数据"));
    clear->setObjectName(QStringLiteral("tenantDataMenuClear"));
    QAction* rebuild = menu->addAction(QStringLiteral("测试数据重建"));
    rebuild->setObjectName(QStringLiteral("tenantDataMenuRebuild"));
    connect(clear, &QAction::triggered, this, [this] { open(false); });
    connect(rebuild, &QAction::triggered, this, [this] { open(true); });
    setMenu(menu);
    setPopupMode(QToolButton::InstantPopup);
    setEnabled(!_controller->running());
    connect(_controller.get(), &DesktopTenantTestDataController::changed, this,
            [this] { setEnabled(!_controller->running()); });
}

DesktopTenantTestDataActions* DesktopTenantTestDataActions::create(
    const TenantVo& tenant, std::shared_ptr<DesktopTenantTestDataController> controller,
    DesktopTenantTestDataDialog::Options options, QWidget* parent) {
    if (tenant.clearAllow != QStringLiteral("Y") || !controller)
        return nullptr;
    return new DesktopTenantTestDataActions(tenant, std::move(controller), std::move(options), parent);
}

DesktopTenantTestDataDialog* DesktopTenantTestDataActions::open(bool rebuild) {
    _controller->prepareConfirmation();
    auto* dialog = new DesktopTenantTestDataDialog(_tenant, _controller, rebuild, _options, window());
    dialog->open();
    return dialog;
}
