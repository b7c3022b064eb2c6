#include "components/desktop/product/node/node_form/node_form_fields.h"

#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/item/item_images.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/select_unit_config.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/product/node/node_form/node_form_frame.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/node_vo.h"

namespace node_form_fields {

namespace {

std::optional<QString> nodeFormFieldsText(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QWidget* nodeFormFieldsText(const QString& label, const QString& objectName,
                            const std::optional<QString>& value, const QString& placeholder, bool required,
                            std::function<void(const QString&)> write, const Options& options,
                            BasicNodeForm* frame, QWidget* parent) {
    TextInputConfig config;
    config.value = value.value_or(QString());
    config.placeholder = placeholder;
    config.isRequired = required;
    config.onChanged = std::move(write);
    auto* input = new TextInput(std::move(config));
    input->setObjectName(objectName);
    if (required && frame) {
        QPointer<TextInput> guard(input);
        frame->addValidator([guard] { return !guard || guard->validate(); });
    }
    return nodeFormLabeled(label, input, options.labelWidth, required, parent);
}

}  // namespace

QWidget* name(const std::shared_ptr<NodeVo>& node, const Options& options, BasicNodeForm* frame,
              QWidget* parent) {
    return nodeFormFieldsText(
        options.nameLabel, QStringLiteral("nodeFormName"), node->name, QString(), options.nameRequired,
        [node, after = options.onNameChanged](const QString& text) {
            node->name = nodeFormFieldsText(text);
            if (after)
                after();
        },
        options, frame, parent);
}

QWidget* partName(const std::shared_ptr<NodeVo>& node, const Options& options, BasicNodeForm* frame,
                  QWidget* parent) {
    return nodeFormFieldsText(
        QStringLiteral("部件名称"), QStringLiteral("nodeFormPartName"), node->partName,
        QStringLiteral("如：主体"), options.partNameRequired,
        [node](const QString& text) { node->partName = nodeFormFieldsText(text); }, options, frame, parent);
}

QWidget* memo(const std::shared_ptr<NodeVo>& node, const Options& options, QWidget* parent) {
    return nodeFormFieldsText(
        QStringLiteral("备注"), QStringLiteral("nodeFormMemo"), node->memo, QString(), false,
        [node](const QString& text) { node->memo = nodeFormFieldsText(text); }, options, nullptr, parent);
}

QWidget* picture(const std::shared_ptr<NodeVo>& node, const Options& options, QWidget* parent) {
    auto* image = new SelectImage(node->picPath.value_or(QString()),
                                  [node](const QString& path) { node->picPath = nodeFormFieldsText(path); });
    image->setObjectName(QStringLiteral("nodeFormPicture"));
    return nodeFormLabeled(QStringLiteral("图片"), image, options.labelWidth, false, parent);
}

QWidget* unit(const std::shared_ptr<NodeVo>& node, const Options& options, BasicNodeForm* frame,
              QWidget* parent) {
    SelectUnitConfigOptions config;
    config.value = node->unitId;
    config.onChanged = [node](const std::shared_ptr<UnitVo>& unit) {
        node->unitId = unit ? unit->id : std::nullopt;
    };
    auto* picker = new SelectUnitConfig(std::move(config));
    picker->setObjectName(QStringLiteral("nodeFormUnit"));
    QWidget* control = picker;
    if (options.unitRequired) {
        auto* field = new NodeFormField(picker, [node] { return node->unitId.has_value(); });
        if (frame) {
            QPointer<NodeFormField> guard(field);
            frame->addValidator([guard] { return !guard || guard->validate(); });
        }
        control = field;
    }
    return nodeFormLabeled(QStringLiteral("单位"), control, options.labelWidth, options.unitRequired, parent);
}

QWidget* managedArea(const std::shared_ptr<NodeVo>& node, const Options& options, BasicNodeForm* frame,
                     QWidget* parent) {
    SelectMasterDataConfig config;
    config.value = node->managedAreaId;
    if (!options.areaType.isEmpty())
        config.areaType = options.areaType;
    config.canCreate = options.areaQuickAdd;
    config.onChanged = [node](const BasicLocalVoPtr& area) {
        node->managedAreaId = area ? area->id : std::nullopt;
    };
    auto* picker = new SelectManagedArea(std::move(config));
    picker->setObjectName(QStringLiteral("nodeFormManagedArea"));
    auto* field = new NodeFormField(picker, [node] { return node->managedAreaId.has_value(); });
    field->setObjectName(QStringLiteral("nodeFormManagedAreaField"));
    if (frame) {
        QPointer<NodeFormField> guard(field);
        frame->addValidator([guard] { return !guard || guard->validate(); });
    }
    return nodeFormLabeled(options.areaLabel, field, options.labelWidth, true, parent);
}

QWidget* singleWeight(const std::shared_ptr<NodeVo>& node, const Options& options, QWidget* parent) {
    InputUnitNumberConfig config;
    config.amount = node->singleWeight;
    config.unitId = node->singleWeightUnitId;
    config.unitType = QStringLiteral("W");
    config.onChanged = [node](const std::optional<Decimal>& amount, const std::optional<QString>& unitId) {
        node->singleWeight = amount;
        node->singleWeightUnitId = unitId;
    };
    auto* input = new InputUnitNumber2(std::move(config));
    input->setObjectName(QStringLiteral("nodeFormSingleWeight"));
    return nodeFormLabeled(QStringLiteral("单件重量"), input, options.labelWidth, false, parent);
}

QWidget* timeWeight(const std::shared_ptr<NodeVo>& node, const Options& options, QWidget* parent) {
    DecimalBoxConfig config;
    if (node->timeWeight)
        config.value = Decimal::fromDouble(*node->timeWeight);
    config.precision = 6;
    config.placeholder = QStringLiteral("默认权重值100");
    config.onChanged = [node](const std::optional<Decimal>& value) {
        node->timeWeight = value ? std::optional<double>(value->toDouble()) : std::nullopt;
    };
    auto* box = new DecimalBox(std::move(config));
    box->setObjectName(QStringLiteral("nodeFormTimeWeight"));
    return nodeFormLabeled(QStringLiteral("工时权重"), box, options.labelWidth, false, parent);
}

}  // namespace node_form_fields
