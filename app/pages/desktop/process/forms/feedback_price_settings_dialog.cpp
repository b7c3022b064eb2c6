#include "pages/desktop/process/forms/feedback_price_settings_dialog.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "dao/common_dao.h"
#include "utils/detached_task.h"
#include "utils/num_utils.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

bool feedbackPriceAlive(const QPointer<QWidget>& self) {
    if (!self)
        return false;
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(self);
    return !handle || handle->isAlive();
}

}  // namespace

feedback_price::RequiredMarks feedback_price::requiredMarks(qint64 stockType, bool repair) {
    return {stockType == 0 && !repair, stockType > 0 && !repair, stockType == 0 && repair};
}

QString feedback_price::repairPlaceholder(const std::optional<Decimal>& repairPrice,
                                          const std::optional<Decimal>& defectPrice) {
    if (repairPrice)
        return NumUtils::DecimalToString(repairPrice, 3, QStringLiteral("0"));
    const Decimal defect = defectPrice.value_or(Decimal());
    if (defect >= Decimal())
        return QStringLiteral("0");
    return NumUtils::DecimalToString(-defect, 3, QStringLiteral("0"));
}

QString feedback_price::markedLabel(const QString& label, bool required) {
    if (required)
        return QStringLiteral("<b>*") + label + QStringLiteral("：</b>");
    return label + QStringLiteral("：");
}

std::optional<Decimal> feedback_price::decimalOf(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return Decimal::tryParse(trimmed);
}

QLineEdit* feedback_price::makeDecimalEdit(const std::optional<Decimal>& value, int places, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("-?\\d*(\\.\\d{0,%1})?").arg(places))),
        edit));
    if (value)
        edit->setText(NumUtils::DecimalToString(value, places));
    return edit;
}

FeedbackPriceSettingsDialog::FeedbackPriceSettingsDialog(Args args, QWidget* parent)
    : QWidget(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("feedbackPriceSettingsDialog"));
    setMaximumWidth(480);
    _record.wagesWay = QStringLiteral("J");
    _record.nodeId = _args.nodeId;
    _record.baseProcessId = _args.baseProcessId;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    CommonDialogTitle::Config titleConfig;
    titleConfig.title = QStringLiteral("配置工价");
    column->addWidget(new CommonDialogTitle(titleConfig, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QFormLayout(body);
    form->setContentsMargins(20, 12, 20, 0);
    form->setVerticalSpacing(12);
    const feedback_price::RequiredMarks marks = feedback_price::requiredMarks(_args.stockType, _args.repair);

    auto* wagesRow = new QWidget(body);
    auto* wagesLine = new QHBoxLayout(wagesRow);
    wagesLine->setContentsMargins(0, 0, 0, 0);
    DictionaryComboBoxConfig wages;
    wages.type = QStringLiteral("basic_item_wagesWay");
    wages.value = _record.wagesWay;
    wages.clearable = true;
    wages.onChanged = [this](const std::optional<DictionaryVo>& picked) {
        _record.wagesWay = picked ? std::optional<QString>(picked->value) : std::nullopt;
    };
    _wagesWay = new DictionaryComboBox(wages, wagesRow);
    _wagesWay->setObjectName(QStringLiteral("feedbackPriceWagesWay"));
    wagesLine->addWidget(_wagesWay, 1);
    wagesLine->addSpacing(15);
    auto* info = new QLabel(wagesRow);
    info->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    info->setToolTip(QStringLiteral("计　　件：总金额 = 工价 x 数量\n\n计　　时：总金额 = 工价 x 时长\n\n"
                                    "计时计件：总金额 = 工价 x 时长 x 数量"));
    info->setObjectName(QStringLiteral("feedbackPriceWagesInfo"));
    wagesLine->addWidget(info);
    form->addRow(QStringLiteral("计薪方式："), wagesRow);

    const auto addPrice = [&](const QString& label, bool marked, QLineEdit*& edit, const char* name) {
        edit = feedback_price::makeDecimalEdit(std::nullopt, 6, body);
        edit->setObjectName(QString::fromLatin1(name));
        auto* title = new QLabel(feedback_price::markedLabel(label, marked), body);
        title->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
        form->addRow(title, edit);
    };
    addPrice(QStringLiteral("默认工价"), marks.unitPrice, _unit, "feedbackPriceUnit");
    addPrice(QStringLiteral("不良工价"), marks.unacceptedUnitPrice, _unaccepted, "feedbackPriceUnaccepted");
    addPrice(QStringLiteral("返修工价"), marks.repairUnitPrice, _repair, "feedbackPriceRepair");
    connect(_unit, &QLineEdit::textEdited, this,
            [this](const QString& t) { _record.unitPrice = feedback_price::decimalOf(t); });
    connect(_unaccepted, &QLineEdit::textEdited, this, [this](const QString& t) {
        _record.unacceptedUnitPrice = feedback_price::decimalOf(t);
        refreshRepairHint();
    });
    connect(_repair, &QLineEdit::textEdited, this, [this](const QString& t) {
        _record.repairUnitPrice = feedback_price::decimalOf(t);
        refreshRepairHint();
    });
    auto* note = new QLabel(QStringLiteral("注意：将同步修改同一物件下相同工艺的工价（已重写工价除外）"), body);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #E6A23C;"));
    form->addRow(note);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    AsyncCommonDialogButton::Config footer;
    footer.submitText = QStringLiteral("保存");
    footer.onSubmit = [this] { return save(); };
    _footer = new AsyncCommonDialogButton(footer, this);
    _footer->footer()->submitButton()->setEnabled(false);
    column->addWidget(_footer);
    refreshRepairHint();
    startDetached(load());
}

void FeedbackPriceSettingsDialog::refreshRepairHint() {
    _repair->setPlaceholderText(feedback_price::repairPlaceholder(_record.repairUnitPrice, _record.unacceptedUnitPrice));
}

void FeedbackPriceSettingsDialog::showRecord() {
    _unit->setText(NumUtils::DecimalToString(_record.unitPrice, 6));
    _unaccepted->setText(NumUtils::DecimalToString(_record.unacceptedUnitPrice, 6));
    _repair->setText(NumUtils::DecimalToString(_record.repairUnitPrice, 6));
    DictionaryComboBoxConfig wages;
    wages.type = QStringLiteral("basic_item_wagesWay");
    wages.value = _record.wagesWay;
    wages.clearable = true;
    wages.onChanged = [this](const std::optional<DictionaryVo>& picked) {
        _record.wagesWay = picked ? std::optional<QString>(picked->value) : std::nullopt;
    };
    _wagesWay->setConfig(wages);
    refreshRepairHint();
}

QCoro::Task<> FeedbackPriceSettingsDialog::load() {
    QPointer<QWidget> self(this);
    auto request = CommonDao::load(QStringLiteral("basic/item_node/node_price_r/load_process_price.ajax?nodeId=") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(_args.nodeId)) +
                                   QStringLiteral("&baseProcessId=") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(_args.baseProcessId)));
    std::optional<JsonObject> body;
    try {
        body = co_await std::move(request);
    } catch (...) {
        body.reset();
    }
    if (!feedbackPriceAlive(self) || !body)
        co_return;
    const NodeProcessVo stored = NodeProcessVo::fromJson(JsonValue(*body));
    _record.id = stored.id;
    _record.baseProcessId = stored.baseProcessId;
    _record.wagesWay = stored.wagesWay;
    _record.unitPrice = stored.unitPrice;
    _record.lostedUnitPrice = stored.lostedUnitPrice;
    _record.unacceptedUnitPrice = stored.unacceptedUnitPrice;
    _record.repairUnitPrice = stored.repairUnitPrice;
    _record.nodeId = _args.nodeId;
    _loaded = true;
    showRecord();
    _footer->footer()->submitButton()->setEnabled(true);
}

QCoro::Task<> FeedbackPriceSettingsDialog::save() {
    QPointer<QWidget> self(this);
    if (!_loaded)
        co_return;
    auto request = CommonDao::doSave(QStringLiteral("biz/process/w/update_node_price.do"), _record.toJson());
    const CommonMessage reply = co_await std::move(request);
    if (feedbackPriceAlive(self) && reply.success)
        completeWorkspaceControl(this, QVariant(true));
}
