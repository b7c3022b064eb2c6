#include "components/desktop/product/tag/global_tag_process_preview.h"

#include "components/desktop/common/pdf_preview_page.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/basic_local_vo.h"
#include "model/sys/user_detail_vo.h"
#include "utils/app_clock.h"
#include "utils/errors.h"
#include "utils/json_value.h"
#include "utils/print/print_template_vo.h"
#include "utils/print/standard_pdf_generation.h"
#include "utils/template/template_value.h"

#include <QDateTime>
#include <memory>
#include <vector>

JsonValue globalTagTemplateJson(const TemplateValue& value) {
    switch (value.kind()) {
        case TemplateValue::Kind::Text:
            return JsonValue(*value.text());
        case TemplateValue::Kind::Integer:
            return JsonValue(*value.integer());
        case TemplateValue::Kind::Real:
            try {
                return JsonValue(*value.real());
            } catch (const UnsupportedError&) {
                return JsonValue();
            }
        case TemplateValue::Kind::Boolean:
            return JsonValue(*value.boolean());
        case TemplateValue::Kind::Decimal: {
            const QString digits = value.decimal()->toString();
            if (const std::optional<JsonNumber> number = JsonNumber::fromText(digits))
                return JsonValue(*number);
            return JsonValue(digits);
        }
        case TemplateValue::Kind::DateTime:
            return JsonValue(value.dateTime()->toString(Qt::ISODateWithMs));
        case TemplateValue::Kind::Map: {
            JsonObject object;
            if (const TemplateMapPtr map = value.mapPtr())
                for (const auto& [key, item] : *map)
                    object.insert(key, globalTagTemplateJson(item));
            return JsonValue(std::move(object));
        }
        case TemplateValue::Kind::List: {
            JsonArray array;
            if (const TemplateListPtr list = value.listPtr())
                for (const TemplateValue& item : *list)
                    array.append(globalTagTemplateJson(item));
            return JsonValue(std::move(array));
        }
        case TemplateValue::Kind::Record:
            return value.record() ? value.record()->toJson() : JsonValue();
        case TemplateValue::Kind::Null:
        case TemplateValue::Kind::Pending:
            break;
    }
    return JsonValue();
}

PdfPreviewConfig globalTagProcessPreviewConfig(const BizTagVo& tag, const BizTagStockPath& path,
                                               const QString& fromNodeId, const QString& toNodeId,
                                               const UserDetailVo& user, const AppClock& clock) {
    PdfPreviewConfig config;
    config.dictionaryTypes = {QStringLiteral("common_yon")};
    if (user.printTemplateMap) {
        for (const auto& [code, list] : *user.printTemplateMap) {
            if (code != QStringLiteral("tag_node_process"))
                continue;
            for (const JsonObject& stored : list)
                config.templates.append(PrintTemplateVo::fromJson(JsonValue(stored)));
        }
    }
    std::vector<std::shared_ptr<NodeVo>> nodes(path.stocks().begin(), path.stocks().end());
    const QString tenant = user.tenantModel ? user.tenantModel->name.value_or(QString()) : QString();
    QString userName = user.name.value_or(QString());
    if (userName.isEmpty())
        userName = user.username.value_or(QString());
    const TemplateValue data =
        StandardPdfGeneration::tagProcessData(tag, nodes, fromNodeId, toNodeId, tenant, userName, clock);
    config.businessData = globalTagTemplateJson(data).toObject();
    return config;
}
