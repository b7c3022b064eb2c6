#include "components/desktop/product/node/node_form/outsource_node_form.h"

#include "components/desktop/product/node/node_form/node_form_fields.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "state/bloc_provider.h"
#include "state/local_unit_bloc.h"

#include <QVBoxLayout>

OutsourceNodeForm::OutsourceNodeForm(NodeFormArgs args, QWidget* parent)
    : QWidget(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("outsourceNodeForm"));
    _product = _args.viewState ? _args.viewState->curItemVo() : nullptr;
    if (_args.node) {
        _node = node_form::copyNode(*_args.node);
    } else {
        _node = std::make_shared<NodeVo>(QStringLiteral("Outsource"));
        _node->assemble = true;
        _node->numable = true;
        const std::shared_ptr<NodeVo> current = _args.viewState ? _args.viewState->curNodeVo() : nullptr;
        if (current)
            _node->partName = current->partName;
        if (current && current->unitId)
            _node->unitId = current->unitId;
        else if (BlocProvider* provider = BlocProvider::instance())
            _node->unitId = provider->unitBloc().defaultVo()->id;
    }
    _variants = node_form::variantMapFromApp(*_node);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BasicNodeForm::Config config;
    config.product = _product;
    config.node = _node;
    config.variants = &_variants;
    config.addVerb = node_form::addVerb(_args.intent);
    config.saveHandler = _args.onSaved;
    config.maxWidth = 900;
    _frame = new BasicNodeForm(std::move(config), this);
    layout->addWidget(_frame);

    node_form_fields::Options options;
    options.partNameRequired = true;
    options.areaLabel = QStringLiteral("所属仓库");
    options.areaType = QStringLiteral("H");
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("nodeFormContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 12, 16, 12);
    auto* group = new NodeFormGroup(content);
    group->addPair(node_form_fields::name(_node, options, _frame, nullptr),
                   node_form_fields::picture(_node, options, nullptr));
    group->addPair(node_form_fields::partName(_node, options, _frame, nullptr),
                   node_form_fields::unit(_node, options, _frame, nullptr));
    group->addPair(node_form_fields::managedArea(_node, options, _frame, nullptr),
                   node_form_fields::singleWeight(_node, options, nullptr));
    group->addPair(node_form_fields::timeWeight(_node, options, nullptr),
                   node_form_fields::memo(_node, options, nullptr));
    auto* variants = new NodeVariantSelector(_product, &_variants, options.labelWidth);
    if (variants->isEmptyRow())
        delete variants;
    else
        group->addRow(variants);
    contentLayout->addWidget(group);
    contentLayout->addStretch(1);
    _frame->setContent(content);
}
