#include "components/desktop/product/node/node_form/node_form_frame.h"

#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/form_label.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/product/node/node_factory.h"
#include "model/basic/local/attri_val_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_type.h"
#include "model/biz/node_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>

NodeFormSaveHandler nodeFormSaveHandler(
    std::function<void(std::shared_ptr<NodeVo>, std::function<void(bool)>)> callback) {
    return [callback = std::move(callback)](std::shared_ptr<NodeVo> node) -> QCoro::Task<bool> {
        if (!callback)
            co_return false;
        auto promise = std::make_shared<QPromise<bool>>();
        QFuture<bool> answer = promise->future();
        promise->start();
        callback(std::move(node), [promise](bool stored) {
            if (promise->future().isFinished())
                return;
            promise->addResult(stored);
            promise->finish();
        });
        co_await answer;
        co_return answer.resultCount() > 0 && answer.result();
    };
}

namespace node_form {

std::shared_ptr<NodeVo> copyNode(const NodeVo& node) {
    return std::make_shared<NodeVo>(NodeVo::fromJson(node.toNodeJson()));
}

VariantMap variantMapFromApp(const NodeVo& node) {
    LocalBLoC* values =
        BlocProvider::instance() ? BlocProvider::instance()->local(QStringLiteral("attriVal")) : nullptr;
    return variantMapOf(node.attrivalIds, [values](const QString& id) -> std::optional<QString> {
        if (!values)
            return std::nullopt;
        const auto value = std::dynamic_pointer_cast<AttriValVo>(values->get(id));
        return value ? value->attriId : std::nullopt;
    });
}

bool hasRight(const QString& right) {
    BlocProvider* provider = BlocProvider::instance();
    return provider && provider->userDetailBLoC().hasResource(right);
}

std::vector<QumProcessField> visibleQumFields() {
    BlocProvider* provider = BlocProvider::instance();
    if (!provider)
        return {};
    return QumProcessFields::visible(
        provider->userDetailBLoC().getTenantConfigByKey(QStringLiteral("qum_process_visible_fields")));
}

bool formAlive(const QPointer<QWidget>& form) {
    if (!form)
        return false;
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(form.data());
    return !handle || handle->isAlive();
}

}  // namespace node_form

NodeFormField::NodeFormField(QWidget* control, std::function<bool()> hasValue, QWidget* parent)
    : QWidget(parent), _control(control), _hasValue(std::move(hasValue)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    control->setParent(this);
    layout->addWidget(control);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("nodeFormFieldError"));
    _error->setStyleSheet(QStringLiteral("color:#D13438; font-size:12px;"));
    _error->setFixedHeight(16);
    layout->addWidget(_error);
}

bool NodeFormField::validate() {
    const bool ok = !_hasValue || _hasValue();
    _error->setText(ok ? QString() : QStringLiteral("此字段为必填项"));
    return ok;
}

QString NodeFormField::errorText() const {
    return _error->text();
}

NodeFormGroup::NodeFormGroup(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("nodeFormGroup"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(0);
    _rows = new QVBoxLayout();
    _rows->setSpacing(0);
    outer->addLayout(_rows);
}

void NodeFormGroup::addPair(QWidget* left, QWidget* right) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* half : {left, right}) {
        if (half) {
            half->setParent(row);
            layout->addWidget(half, 1);
        } else {
            layout->addStretch(1);
        }
    }
    _rows->addWidget(row);
}

void NodeFormGroup::addRow(QWidget* row) {
    row->setParent(this);
    _rows->addWidget(row);
}

QWidget* nodeFormLabeled(const QString& label, QWidget* control, double width, bool required,
                         QWidget* parent) {
    FormLabel::Config config;
    config.label = label;
    config.isRequired = required;
    config.hasValidator = required;
    config.width = width;
    return new FormLabel(std::move(config), control, parent);
}

NodeVariantSelector::NodeVariantSelector(std::shared_ptr<ItemVo> product, node_form::VariantMap* variants,
                                         double labelWidth, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("nodeVariantSelector"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!product || !product->mainAttriIds || product->mainAttriIds->isEmpty() || !variants) {
        hide();
        return;
    }
    _empty = false;
    auto* pickers = new QWidget();
    auto* pickerLayout = new QHBoxLayout(pickers);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    LocalBLoC* attributes =
        BlocProvider::instance() ? BlocProvider::instance()->local(QStringLiteral("attribute")) : nullptr;
    const QStringList allowed = product->mainAttriValIds.value_or(QStringList());
    for (const QString& attributeId : *product->mainAttriIds) {
        SelectMasterDataConfig config;
        config.value = node_form::variantOf(*variants, attributeId);
        config.placeholder = attributes ? attributes->getVoName(attributeId) : QString();
        config.attriIdGetter = [attributeId] { return std::optional<QString>(attributeId); };
        config.voTest = [allowed](const BasicLocalVo& value) {
            return value.id && allowed.contains(*value.id);
        };
        config.onChanged = [variants, attributeId](const BasicLocalVoPtr& value) {
            node_form::setVariant(*variants, attributeId, value ? value->id : std::nullopt);
        };
        auto* picker = new SelectAttrVal(std::move(config), pickers);
        picker->setObjectName(QStringLiteral("nodeVariant-") + attributeId);
        pickerLayout->addWidget(picker, 1);
    }
    layout->addWidget(nodeFormLabeled(QStringLiteral("应用于变体"), pickers, labelWidth, false, this));
}

namespace {

QPixmap basicNodeFormIcon(const QColor& color) {
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(1, 1, 16, 16), 4, 4);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(6, 6, 6, 6));
    return pixmap;
}

}  // namespace

BasicNodeForm::BasicNodeForm(Config config, QWidget* parent) : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("basicNodeForm"));
    setMaximumWidth(static_cast<int>(_config.maxWidth));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const NodeInformation& info =
        NodeFactory::getInformation(_config.node ? _config.node->type : std::nullopt);
    auto* titleView = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleView);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(6);
    const QString style = QStringLiteral("font-size:16px; font-weight:bold;");
    auto* verb = new QLabel(node_form::titleVerb(*_config.node, _config.addVerb), titleView);
    verb->setObjectName(QStringLiteral("basicNodeFormVerb"));
    verb->setStyleSheet(style);
    _icon = new QLabel(titleView);
    _icon->setObjectName(QStringLiteral("basicNodeFormIcon"));
    _icon->setPixmap(basicNodeFormIcon(info.mainColor));
    _title = new QLabel(titleView);
    _title->setObjectName(QStringLiteral("basicNodeFormTitle"));
    _title->setTextFormat(Qt::RichText);
    _title->setText(QStringLiteral("<span style=\"color:%1\">%2</span> 节点")
                        .arg(info.mainColor.name(), info.label.toHtmlEscaped()));
    _title->setStyleSheet(style);
    titleLayout->addWidget(verb);
    titleLayout->addWidget(_icon);
    titleLayout->addWidget(_title);
    titleLayout->addStretch(1);
    CommonDialogTitle::Config titleConfig;
    titleConfig.titleView = [titleView](QWidget* parent) {
        titleView->setParent(parent);
        return titleView;
    };
    layout->addWidget(new CommonDialogTitle(std::move(titleConfig), this));

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("basicNodeFormScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(_scroll, 1);

    AsyncCommonDialogButton::Config buttons;
    buttons.submitText = QStringLiteral("保存");
    buttons.onSubmit = [this]() -> QCoro::Task<> {
        auto task = save();
        co_await std::move(task);
    };
    _button = new AsyncCommonDialogButton(std::move(buttons), this);
    _button->setObjectName(QStringLiteral("basicNodeFormSave"));
    layout->addWidget(_button);
}

void BasicNodeForm::setContent(QWidget* content) {
    if (_content) {
        _scroll->takeWidget();
        _content->deleteLater();
    }
    _content = content;
    _scroll->setWidget(content);
}

void BasicNodeForm::addValidator(std::function<bool()> check) {
    _validators.push_back(std::move(check));
}

void BasicNodeForm::setMaxWidth(double width) {
    _config.maxWidth = width;
    setMaximumWidth(static_cast<int>(width));
}

QString BasicNodeForm::titleText() const {
    const NodeInformation& info =
        NodeFactory::getInformation(_config.node ? _config.node->type : std::nullopt);
    return node_form::titleVerb(*_config.node, _config.addVerb) + QStringLiteral(" ") + info.label +
           QStringLiteral("节点");
}

QCoro::Task<bool> BasicNodeForm::save() {
    bool valid = true;
    // Every field shows its own message, so all of them run.
    for (const auto& check : _validators)
        valid = check() && valid;
    if (!valid)
        co_return false;
    if (_config.product && _config.product->mainAttriIds && !_config.product->mainAttriIds->isEmpty() &&
        _config.variants)
        _config.node->attrivalIds = node_form::variantIds(*_config.variants);
    if (_config.preSave)
        _config.preSave();
    if (!_config.saveHandler)
        co_return false;
    QPointer<BasicNodeForm> self(this);
    std::shared_ptr<NodeVo> node = _config.node;
    auto pending = _config.saveHandler(node);
    const bool stored = co_await std::move(pending);
    if (!stored || !self)
        co_return false;
    Q_EMIT completed(node);
    completeWorkspaceControl(this, QVariant::fromValue(node));
    co_return true;
}
