#include "components/desktop/product/node/node_form/purchase_node_form.h"

#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/node/node_form/node_form_fields.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/common_dao.h"
#include "dao/dao_utils.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString purchaseNodeFormName(const QString& ns, const std::optional<QString>& id) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* local = provider ? provider->local(ns) : nullptr;
    return local && id ? local->getVoName(*id) : QString();
}

QWidget* purchaseNodeFormInfo(const QString& label, const QString& value, QWidget* parent) {
    auto* text = new QLabel(parent);
    text->setTextFormat(Qt::PlainText);
    const QString full = label + QStringLiteral("：") + value;
    text->setText(text->fontMetrics().elidedText(full, Qt::ElideRight, 200));
    text->setToolTip(full);
    text->setStyleSheet(QStringLiteral("color:#605E5C;"));
    return text;
}

// One row of the picker: a clickable card.
class PurchaseNodeRowCard : public QFrame {
public:
    PurchaseNodeRowCard(std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), _onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && _onTap)
            _onTap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> _onTap;
};

}  // namespace

SelectPurchaseNode::SelectPurchaseNode(std::shared_ptr<NodeVo> picked,
                                       std::function<void(std::shared_ptr<NodeVo>)> onChanged,
                                       std::optional<QString> excludedId, double height, QWidget* parent)
    : QWidget(parent)
    , _picked(std::move(picked))
    , _onChanged(std::move(onChanged))
    , _excludedId(std::move(excludedId)) {
    setObjectName(QStringLiteral("selectPurchaseNode"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("purchaseNodeSearch"));
    _search->setPlaceholderText(QStringLiteral("搜索采购节点名称/规格"));
    _search->setMinimumHeight(32);
    connect(_search, &QLineEdit::textChanged, this, [this] { rebuildList(); });
    layout->addWidget(_search);
    layout->addSpacing(8);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("purchaseNodeList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(static_cast<int>(height));
    _listHost = new QWidget();
    _listLayout = new QVBoxLayout(_listHost);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(6);
    scroll->setWidget(_listHost);
    layout->addWidget(scroll);
    layout->addSpacing(20);
    rebuildList();
    startDetached(loadNodes());
}

void SelectPurchaseNode::setPicked(std::shared_ptr<NodeVo> picked) {
    _picked = std::move(picked);
    rebuildList();
}

QCoro::Task<> SelectPurchaseNode::loadNodes() {
    QPointer<SelectPurchaseNode> self(this);
    try {
        auto task = CommonDao::loadList(QStringLiteral("basic/item_node/r/select_purchase_nodes.ajax"));
        const std::optional<JsonArray> list = co_await std::move(task);
        if (!node_form::formAlive(QPointer<QWidget>(self.data())))
            co_return;
        _nodes.clear();
        if (list) {
            for (const JsonValue& entry : *list)
                _nodes.push_back(std::make_shared<NodeVo>(NodeVo::fromJson(entry)));
        }
    } catch (...) {
        const QString error = describeError(std::current_exception());
        if (!node_form::formAlive(QPointer<QWidget>(self.data())))
            co_return;
        InfoUtils::error(QStringLiteral("加载采购节点失败：") + error);
    }
    _loading = false;
    rebuildList();
    Q_EMIT loaded();
}

std::vector<std::shared_ptr<NodeVo>> SelectPurchaseNode::visibleNodes() const {
    std::vector<std::shared_ptr<NodeVo>> out;
    for (const auto& node : _nodes) {
        if (node_form::purchaseNodeMatches(*node, _excludedId, _search->text()))
            out.push_back(node);
    }
    return out;
}

void SelectPurchaseNode::rebuildList() {
    while (QLayoutItem* item = _listLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (_loading) {
        auto* ring = new QLabel(QStringLiteral("⟳"), _listHost);
        ring->setObjectName(QStringLiteral("purchaseNodeLoading"));
        ring->setAlignment(Qt::AlignCenter);
        ring->setStyleSheet(QStringLiteral("font-size:28px; color:#3780F4;"));
        _listLayout->addWidget(ring, 1);
        return;
    }
    const auto visible = visibleNodes();
    if (visible.empty()) {
        auto* none = new QLabel(QStringLiteral("未找到可引用的采购节点"), _listHost);
        none->setObjectName(QStringLiteral("purchaseNodeEmpty"));
        none->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(none, 1);
        return;
    }
    // Deleting a free node is a write: only users who may edit nodes see it.
    const bool mayDelete = node_form::hasRight(QStringLiteral("basic_node_w"));
    for (const auto& node : visible) {
        const bool selected = _picked && _picked->id && node->id == _picked->id;
        QPointer<SelectPurchaseNode> self(this);
        auto* card = new PurchaseNodeRowCard(
            [self, node] {
                if (self && self->_onChanged)
                    self->_onChanged(node);
            },
            _listHost);
        card->setObjectName(QStringLiteral("purchaseNodeRow"));
        card->setProperty("nodeId", node->id.value_or(QString()));
        card->setProperty("selected", selected);
        card->setStyleSheet(
            selected
                ? QStringLiteral(
                      "#purchaseNodeRow { border:1px solid #3780F4; background:#EAF3FF; border-radius:4px; }")
                : QStringLiteral(
                      "#purchaseNodeRow { border:1px solid #D1D5DB; background:white; border-radius:4px; }"));
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(10, 8, 10, 8);
        auto* icon = new QLabel(card);
        icon->setText(selected ? QStringLiteral("●") : QStringLiteral("○"));
        icon->setStyleSheet(selected ? QStringLiteral("color:#3780F4; font-size:16px;")
                                     : QStringLiteral("font-size:16px;"));
        h->addWidget(icon);
        auto* body = new QWidget(card);
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto* first = new QHBoxLayout();
        auto* name = new QLabel(node->name.value_or(QString()), body);
        name->setObjectName(QStringLiteral("purchaseNodeName"));
        name->setStyleSheet(QStringLiteral("font-weight:600;"));
        first->addWidget(name);
        if (node->free == true) {
            auto* badge = new QLabel(QStringLiteral("未引用"), body);
            badge->setObjectName(QStringLiteral("purchaseNodeFreeBadge"));
            badge->setToolTip(QStringLiteral("未被任何产品节点图使用"));
            badge->setStyleSheet(
                QStringLiteral("color:#8A6A00; font-weight:600; background:#FFF4CE; border:1px solid "
                               "#E5C365; border-radius:3px; padding:0 4px;"));
            first->addWidget(badge);
        }
        first->addStretch(1);
        v->addLayout(first);
        auto* line1 = new QHBoxLayout();
        line1->addWidget(purchaseNodeFormInfo(
            QStringLiteral("类型"),
            purchaseNodeFormName(QStringLiteral("materialType"), node->materialTypeId), body));
        line1->addWidget(purchaseNodeFormInfo(
            QStringLiteral("材质"), purchaseNodeFormName(QStringLiteral("materialSeries"), node->seriesId),
            body));
        v->addLayout(line1);
        auto* line2 = new QHBoxLayout();
        line2->addWidget(purchaseNodeFormInfo(QStringLiteral("规格"), node->spec.value_or(QString()), body));
        line2->addWidget(purchaseNodeFormInfo(
            QStringLiteral("单位"), purchaseNodeFormName(QStringLiteral("unit"), node->unitId), body));
        v->addLayout(line2);
        h->addWidget(body, 1);
        if (node->free == true && mayDelete) {
            auto* remove = new QToolButton(card);
            remove->setObjectName(QStringLiteral("purchaseNodeDelete"));
            remove->setToolTip(QStringLiteral("删除未引用采购节点"));
            remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
            remove->setStyleSheet(QStringLiteral("color:#A80000; border:none;"));
            connect(remove, &QToolButton::clicked, this, [self, node] {
                if (self)
                    startDetached(self->deleteFreeNode(node));
            });
            h->addWidget(remove);
        }
        _listLayout->addWidget(card);
    }
    _listLayout->addStretch(1);
}

QCoro::Task<> SelectPurchaseNode::deleteFreeNode(std::shared_ptr<NodeVo> node) {
    if (!node || !node->id || node->id->isEmpty()) {
        InfoUtils::error(QStringLiteral("未找到要删除的采购节点"));
        co_return;
    }
    if (!node_form::hasRight(QStringLiteral("basic_node_w")))
        co_return;
    const QString id = *node->id;
    QPointer<SelectPurchaseNode> self(this);
    try {
        JsonObject parame;
        parame.insert(QStringLiteral("nodeId"), JsonValue(id));
        const QString message = QStringLiteral("确认删除未引用采购节点“") + node->name.value_or(QString()) +
                                QStringLiteral("”？删除后将无法再选择引用。");
        auto task = DaoUtils::postByUrl(QStringLiteral("basic/item_node/w/delete_free_purchase_node.do"),
                                        message, parame);
        const std::optional<CommonMessage> reply = co_await std::move(task);
        if (!reply || !self)
            co_return;
        if (!reply->success) {
            InfoUtils::error(reply->message.isEmpty() ? QStringLiteral("删除未引用采购节点失败")
                                                      : reply->message);
            Q_EMIT deleteFinished();
            co_return;
        }
        std::erase_if(_nodes, [&](const auto& each) { return each->id == id; });
        rebuildList();
        if (_picked && _picked->id == id && _onChanged)
            _onChanged(nullptr);
        // The confirmation dialog has already announced the success.
    } catch (...) {
        InfoUtils::error(QStringLiteral("删除未引用采购节点失败：") +
                         describeError(std::current_exception()));
    }
    if (self)
        Q_EMIT deleteFinished();
}

PurchaseNodeForm::PurchaseNodeForm(NodeFormArgs args, ReplacePurchaseNode replace, QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _replace(std::move(replace)) {
    setObjectName(QStringLiteral("purchaseNodeForm"));
    _product = _args.viewState ? _args.viewState->curItemVo() : nullptr;
    if (_args.node) {
        _node = node_form::copyNode(*_args.node);
        _originId = _args.node->id;
    } else {
        _node = std::make_shared<NodeVo>(QStringLiteral("Purchase"));
        if (BlocProvider* provider = BlocProvider::instance())
            _node->unitId = provider->unitBloc().defaultVo()->id;
    }
    _node->originId = _originId;
    _variants = node_form::variantMapFromApp(*_node);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BasicNodeForm::Config config;
    config.product = _product;
    config.node = _node;
    config.variants = &_variants;
    config.addVerb = node_form::addVerb(_args.intent);
    config.preSave = [node = _node, origin = _originId] { node->originId = origin; };
    config.saveHandler = [this](std::shared_ptr<NodeVo> node) { return handleSave(std::move(node)); };
    config.maxWidth = 900;
    _frame = new BasicNodeForm(std::move(config), this);
    layout->addWidget(_frame);

    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("nodeFormContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 12, 16, 12);
    auto* toggles = new QWidget(content);
    toggles->setFixedWidth(200);
    auto* toggleLayout = new QHBoxLayout(toggles);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    toggleLayout->setSpacing(0);
    _editToggle = new QPushButton(QStringLiteral("新增/编辑"), toggles);
    _editToggle->setObjectName(QStringLiteral("purchaseModeEdit"));
    _referenceToggle = new QPushButton(QStringLiteral("引用"), toggles);
    _referenceToggle->setObjectName(QStringLiteral("purchaseModeReference"));
    for (QPushButton* toggle : {_editToggle, _referenceToggle}) {
        toggle->setCheckable(true);
        toggleLayout->addWidget(toggle, 1);
    }
    connect(_editToggle, &QPushButton::clicked, this, [this] { setMode(0); });
    connect(_referenceToggle, &QPushButton::clicked, this, [this] { setMode(1); });
    contentLayout->addWidget(toggles);
    auto* modeHost = new QWidget(content);
    _modeLayout = new QVBoxLayout(modeHost);
    _modeLayout->setContentsMargins(0, 12, 0, 0);
    contentLayout->addWidget(modeHost);
    contentLayout->addStretch(1);
    _editContent = buildEditContent();
    _modeLayout->addWidget(_editContent);
    _frame->setContent(content);
    setMode(0);
}

QWidget* PurchaseNodeForm::buildEditContent() {
    node_form_fields::Options options;
    options.nameLabel = QStringLiteral("物料名称");
    options.unitRequired = true;
    options.areaLabel = QStringLiteral("所属仓库");
    options.areaType = QStringLiteral("H");
    options.areaQuickAdd = true;
    auto* edit = new QWidget();
    edit->setObjectName(QStringLiteral("purchaseEditContent"));
    auto* v = new QVBoxLayout(edit);
    v->setContentsMargins(0, 0, 0, 0);
    auto* first = new NodeFormGroup(edit);
    first->addPair(node_form_fields::name(_node, options, _frame, nullptr),
                   node_form_fields::picture(_node, options, nullptr));
    TextInputConfig specConfig;
    specConfig.value = _node->spec.value_or(QString());
    specConfig.onChanged = [node = _node](const QString& text) {
        node->spec = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    auto* specInput = new TextInput(std::move(specConfig));
    specInput->setObjectName(QStringLiteral("purchaseSpec"));
    first->addPair(nodeFormLabeled(QStringLiteral("规格"), specInput, options.labelWidth, false, nullptr),
                   node_form_fields::unit(_node, options, _frame, nullptr));
    first->addPair(node_form_fields::managedArea(_node, options, _frame, nullptr),
                   node_form_fields::singleWeight(_node, options, nullptr));
    first->addPair(node_form_fields::timeWeight(_node, options, nullptr),
                   node_form_fields::memo(_node, options, nullptr));
    auto* variants = new NodeVariantSelector(_product, &_variants, options.labelWidth);
    if (variants->isEmptyRow())
        delete variants;
    else
        first->addRow(variants);
    v->addWidget(first);
    auto* second = new NodeFormGroup(edit);
    SelectMasterDataConfig type;
    type.value = _node->materialTypeId;
    type.onChanged = [node = _node](const BasicLocalVoPtr& r) {
        node->materialTypeId = r ? r->id : std::nullopt;
    };
    auto* typePicker = new SelectMaterialType(std::move(type));
    typePicker->setObjectName(QStringLiteral("purchaseMaterialType"));
    SelectMasterDataConfig series;
    series.value = _node->seriesId;
    series.onChanged = [node = _node](const BasicLocalVoPtr& r) {
        node->seriesId = r ? r->id : std::nullopt;
    };
    auto* seriesPicker = new SelectMaterialSeries(std::move(series));
    seriesPicker->setObjectName(QStringLiteral("purchaseMaterialSeries"));
    second->addPair(
        nodeFormLabeled(QStringLiteral("物料类型"), typePicker, options.labelWidth, false, nullptr),
        nodeFormLabeled(QStringLiteral("材质"), seriesPicker, options.labelWidth, false, nullptr));
    v->addWidget(second);
    // The edit fields are checked only while they are the form's content.
    auto checks = std::make_shared<std::vector<std::function<bool()>>>(_frame->takeValidators());
    _frame->addValidator([this, checks] {
        if (_mode != 0)
            return true;
        bool ok = true;
        for (const auto& check : *checks)
            ok = check() && ok;
        return ok;
    });
    return edit;
}

QWidget* PurchaseNodeForm::buildReferenceContent() {
    auto* column = new QWidget();
    column->setObjectName(QStringLiteral("purchaseReferenceContent"));
    column->setFixedWidth(460);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    QPointer<PurchaseNodeForm> self(this);
    _picker = new SelectPurchaseNode(
        _picked,
        [self](std::shared_ptr<NodeVo> node) {
            if (!self)
                return;
            self->_picked = std::move(node);
            if (self->_picker)
                self->_picker->setPicked(self->_picked);
        },
        _originId, 400, column);
    v->addWidget(_picker);
    return column;
}

void PurchaseNodeForm::setMode(int mode) {
    _mode = mode;
    _editToggle->setChecked(mode == 0);
    _referenceToggle->setChecked(mode == 1);
    const QString on = QStringLiteral(
        "QPushButton { background:#3780F4; color:white; border:1px solid #3780F4; padding:5px; }");
    const QString off = QStringLiteral(
        "QPushButton { background:white; color:#323130; border:1px solid #D1D5DB; padding:5px; }");
    _editToggle->setStyleSheet(mode == 0 ? on : off);
    _referenceToggle->setStyleSheet(mode == 1 ? on : off);
    if (_picker) {
        QWidget* column = _picker->parentWidget();
        _modeLayout->removeWidget(column);
        column->deleteLater();
        _picker = nullptr;
    }
    _editContent->setVisible(mode == 0);
    if (mode == 1)
        _modeLayout->addWidget(buildReferenceContent());
}

QCoro::Task<bool> PurchaseNodeForm::handleSave(std::shared_ptr<NodeVo> node) {
    if (_mode == 0) {
        if (!_args.onSaved)
            co_return false;
        auto task = _args.onSaved(std::move(node));
        const bool stored = co_await std::move(task);
        co_return stored;
    }
    if (!_picked || !_picked->id) {
        InfoUtils::error(QStringLiteral("请选择已创建的采购节点"));
        co_return false;
    }
    std::shared_ptr<NodeVo> reference = node_form::purchaseReference(*_picked, *_node);
    if (!_args.node) {
        if (!_args.onSaved)
            co_return false;
        auto task = _args.onSaved(std::move(reference));
        const bool stored = co_await std::move(task);
        co_return stored;
    }
    if (!_replace)
        co_return false;
    auto task = _replace(_args.node, std::move(reference));
    const bool replaced = co_await std::move(task);
    co_return replaced;
}
