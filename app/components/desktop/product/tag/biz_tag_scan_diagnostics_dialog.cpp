#include "components/desktop/product/tag/biz_tag_scan_diagnostics_dialog.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "utils/app_preferences.h"
#include "utils/biz_tag_scan_diagnostics.h"
#include "utils/info_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroSignal>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString bizTagDiagnosticsStatusText(BizTagWindowsRawInputStatus status) {
    switch (status) {
        case BizTagWindowsRawInputStatus::uninitialized:
            return QStringLiteral("未初始化");
        case BizTagWindowsRawInputStatus::running:
            return QStringLiteral("运行中");
        case BizTagWindowsRawInputStatus::disabled:
            return QStringLiteral("已关闭");
        case BizTagWindowsRawInputStatus::unavailable:
            return QStringLiteral("不可用");
    }
    return QString();
}

QPushButton* bizTagDiagnosticsButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

BizTagScanDiagnosticsDialog::BizTagScanDiagnosticsDialog(BizTagScanDiagnostics& diagnostics, QWidget* parent)
    : QDialog(parent), _diagnostics(diagnostics) {
    setObjectName(QStringLiteral("bizTagScanDiagnosticsDialog"));
    setWindowTitle(QStringLiteral("读卡诊断"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new CommonDialogTitle({QStringLiteral("读卡诊断"), {}, {}, true, true, [this] { reject(); }}, this));

    auto* content = new QWidget(this);
    content->setFixedSize(840, 560);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    auto* loggingRow = new QHBoxLayout();
    _logging = new VMSwitch({diagnostics.enabled(),
                             [this](bool on) { setEnabled(on); },
                             QStringLiteral("诊断已开启"),
                             QStringLiteral("诊断已关闭"),
                             {},
                             {}},
                            content);
    _logging->setObjectName(QStringLiteral("bizTagDiagnosticsLogging"));
    _count = new QLabel(content);
    _count->setObjectName(QStringLiteral("bizTagDiagnosticsCount"));
    loggingRow->addWidget(_logging);
    loggingRow->addStretch();
    loggingRow->addWidget(_count);
    column->addLayout(loggingRow);

    auto* rawRow = new QHBoxLayout();
    _rawInput = new VMSwitch({diagnostics.windowsRawInputEnabled(),
                              [this](bool on) { setWindowsRawInputEnabled(on); },
                              QStringLiteral("Windows兼容模式（Raw Input）"),
                              QStringLiteral("Windows兼容模式（Raw Input）"),
                              {},
                              {}},
                             content);
    _rawInput->setObjectName(QStringLiteral("bizTagDiagnosticsRawInput"));
    _status = new QLabel(content);
    _status->setObjectName(QStringLiteral("bizTagDiagnosticsStatus"));
    rawRow->addWidget(_rawInput);
    rawRow->addSpacing(16);
    rawRow->addWidget(_status);
    rawRow->addStretch();
    column->addLayout(rawRow);

    auto* info = new QFrame(content);
    info->setObjectName(QStringLiteral("bizTagDiagnosticsInfo"));
    info->setStyleSheet(
        QStringLiteral("#bizTagDiagnosticsInfo { background: #EAF2FE; border-radius: 4px; }"));
    auto* infoLayout = new QVBoxLayout(info);
    auto* infoTitle = new QLabel(QStringLiteral("诊断日志只保存在内存中"), info);
    infoTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* infoText = new QLabel(QStringLiteral("刷卡过程中不写文件、不等待异步日志。开启后点击“开始一次测试”"
                                               "，关闭本窗口并刷卡，完成后再回来复制。"),
                                info);
    infoText->setWordWrap(true);
    infoLayout->addWidget(infoTitle);
    infoLayout->addWidget(infoText);
    column->addWidget(info);

    auto* buttons = new QHBoxLayout();
    auto* test =
        bizTagDiagnosticsButton(QStringLiteral("开始一次测试"), "bizTagDiagnosticsStartTest", content);
    test->setDefault(true);
    test->setStyleSheet(
        QStringLiteral("QPushButton { background: #3780F4; color: white; padding: 4px 12px; }"));
    auto* refresh = bizTagDiagnosticsButton(QStringLiteral("刷新显示"), "bizTagDiagnosticsRefresh", content);
    auto* clear = bizTagDiagnosticsButton(QStringLiteral("清空"), "bizTagDiagnosticsClear", content);
    auto* copy = bizTagDiagnosticsButton(QStringLiteral("复制全部"), "bizTagDiagnosticsCopy", content);
    connect(test, &QPushButton::clicked, this, &BizTagScanDiagnosticsDialog::startTest);
    connect(refresh, &QPushButton::clicked, this, &BizTagScanDiagnosticsDialog::redraw);
    connect(clear, &QPushButton::clicked, this, &BizTagScanDiagnosticsDialog::clearLog);
    connect(copy, &QPushButton::clicked, this, &BizTagScanDiagnosticsDialog::copyAll);
    for (QPushButton* button : {test, refresh, clear, copy})
        buttons->addWidget(button);
    buttons->addStretch();
    column->addLayout(buttons);

    _log = new QPlainTextEdit(content);
    _log->setObjectName(QStringLiteral("bizTagDiagnosticsLog"));
    _log->setReadOnly(true);
    _log->setLineWrapMode(QPlainTextEdit::NoWrap);
    _log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    column->addWidget(_log, 1);
    layout->addWidget(content);

    auto* close = bizTagDiagnosticsButton(QStringLiteral("关闭"), "bizTagDiagnosticsClose", this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignRight);

    QPointer<BizTagScanDiagnosticsDialog> self(this);
    _listener = diagnostics.addSettingsListener([self] {
        if (self)
            self->redraw();
    });
    redraw();
}

BizTagScanDiagnosticsDialog::~BizTagScanDiagnosticsDialog() {
    _diagnostics.removeSettingsListener(_listener);
}

void BizTagScanDiagnosticsDialog::redraw() {
    _logging->setConfig({_diagnostics.enabled(),
                         [this](bool on) { setEnabled(on); },
                         QStringLiteral("诊断已开启"),
                         QStringLiteral("诊断已关闭"),
                         {},
                         {}});
    _rawInput->setConfig({_diagnostics.windowsRawInputEnabled(),
                          [this](bool on) { setWindowsRawInputEnabled(on); },
                          QStringLiteral("Windows兼容模式（Raw Input）"),
                          QStringLiteral("Windows兼容模式（Raw Input）"),
                          {},
                          {}});
    _count->setText(
        QStringLiteral("%1/%2 条").arg(_diagnostics.entryCount()).arg(BizTagScanDiagnostics::capacity));
    _status->setText(QStringLiteral("状态：") +
                     bizTagDiagnosticsStatusText(_diagnostics.windowsRawInputStatus()));
    const QStringList entries = _diagnostics.snapshot();
    _log->setPlainText(entries.isEmpty() ? QStringLiteral("暂无诊断记录") : entries.join(QLatin1Char('\n')));
}

void BizTagScanDiagnosticsDialog::setEnabled(bool enabled) {
    _diagnostics.setEnabled(enabled);
    redraw();
}

void BizTagScanDiagnosticsDialog::setWindowsRawInputEnabled(bool enabled) {
    _diagnostics.setWindowsRawInputEnabled(enabled);
    redraw();
    QString failure;
    try {
        if (!AppSp::hasPresf() || !AppSp::presf().setBool(QString::fromLatin1(preferenceKey), enabled))
            failure = QStringLiteral("写入失败");
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty())
        InfoUtils::error(QStringLiteral("保存 Windows兼容模式开关失败：") + failure);
}

void BizTagScanDiagnosticsDialog::startTest() {
    if (!_diagnostics.enabled()) {
        InfoUtils::warning(QStringLiteral("请先开启读卡诊断"));
        return;
    }
    _diagnostics.clear();
    _diagnostics.mark();
    redraw();
    InfoUtils::success(QStringLiteral("测试标记已记录，请关闭窗口后刷卡"));
}

void BizTagScanDiagnosticsDialog::clearLog() {
    _diagnostics.clear();
    redraw();
}

QString BizTagScanDiagnosticsDialog::exportText() const {
    const QString version = QCoreApplication::applicationVersion();
    return _diagnostics.exportText({
        {QStringLiteral("appVersion"), version.isEmpty() ? QStringLiteral("1.0.0") : version},
        {QStringLiteral("versionId"), QStringLiteral("1")},
        {QStringLiteral("platform"), QStringLiteral("windows")},
        {QStringLiteral("windowsRawInputEnabled"),
         _diagnostics.windowsRawInputEnabled() ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("windowsRawInputStatus"),
         bizTagWindowsRawInputStatusName(_diagnostics.windowsRawInputStatus())},
        {QStringLiteral("legacyWindowsTextInput"), QStringLiteral("inactive")},
        {QStringLiteral("buildMode"), QStringLiteral("release")},
    });
}

void BizTagScanDiagnosticsDialog::copyAll() {
    QGuiApplication::clipboard()->setText(exportText());
    InfoUtils::success(QStringLiteral("读卡诊断信息已复制到剪贴板"));
}

QCoro::Task<> showBizTagScanDiagnosticsDialog(QWidget* context, BizTagScanDiagnostics& diagnostics) {
    bool stored = true;
    try {
        if (AppSp::hasPresf())
            stored = AppSp::presf()
                         .getBool(QString::fromLatin1(BizTagScanDiagnosticsDialog::preferenceKey))
                         .value_or(true);
    } catch (...) {
        stored = true;
    }
    diagnostics.setWindowsRawInputEnabled(stored);
    QPointer<BizTagScanDiagnosticsDialog> dialog(
        new BizTagScanDiagnosticsDialog(diagnostics, context ? context->window() : nullptr));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
}
