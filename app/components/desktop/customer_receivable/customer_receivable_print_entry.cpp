#include "components/desktop/customer_receivable/customer_receivable_print_entry.h"

#include "components/common/customer_receivable/customer_receivable_print_data.h"
#include "components/common/customer_receivable/customer_receivable_screen_rules.h"
#include "components/desktop/common/pdf_preview_page.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/info_utils.h"
#include "utils/print/print_template_vo.h"

CustomerReceivablePrintPorts CustomerReceivablePrintPorts::app() {
    CustomerReceivablePrintPorts ports;
    ports.templates = []() -> QList<JsonObject> {
        BlocProvider* provider = BlocProvider::instance();
        if (!provider)
            return {};
        const auto& map = provider->userDetailBLoC().value().printTemplateMap;
        if (!map)
            return {};
        for (const auto& [code, list] : *map) {
            if (code == QStringLiteral("customer_receivable"))
                return QList<JsonObject>(list.begin(), list.end());
        }
        return {};
    };
    ports.allocTypeText = [](const QString& allocType) {
        BlocProvider* provider = BlocProvider::instance();
        return provider ? provider->dictionaryBLoC().getDicText(QStringLiteral("biz_alloc_type"), allocType) : QString();
    };
    ports.companyName = []() -> std::optional<QString> {
        BlocProvider* provider = BlocProvider::instance();
        if (!provider)
            return std::nullopt;
        const auto& tenant = provider->userDetailBLoC().value().tenantModel;
        return tenant ? tenant->name : std::nullopt;
    };
    ports.unitName = [](const QString& unitId) {
        BlocProvider* provider = BlocProvider::instance();
        return provider ? provider->unitBloc().getVoName(unitId) : QString();
    };
    ports.now = [] { return QDateTime::currentDateTime(); };
    ports.openPreview = [](QWidget* context, PdfPreviewConfig config) { PdfPreviewPage::open(context, std::move(config)); };
    ports.warn = [](const QString& message) { InfoUtils::warning(message); };
    return ports;
}

void openCustomerReceivablePrintDialog(QWidget* context, const CustomerReceivableBillVo& bill,
                                       const CustomerReceivablePrintPorts& ports) {
    const QList<JsonObject> templates = ports.templates ? ports.templates() : QList<JsonObject>();
    if (const std::optional<QString> refusal = customerReceivablePrintRefusal(bill, !templates.isEmpty())) {
        if (ports.warn)
            ports.warn(*refusal);
        return;
    }
    const auto typeText = [&ports](const std::optional<QString>& allocType) {
        return allocType && ports.allocTypeText ? ports.allocTypeText(*allocType) : QString();
    };
    const auto unitName = [&ports](const std::optional<QString>& unitId) {
        return unitId && ports.unitName ? ports.unitName(*unitId) : QString();
    };
    PdfPreviewConfig config;
    config.dictionaryTypes = {QStringLiteral("biz_alloc_type")};
    for (const JsonObject& t : templates)
        config.templates << PrintTemplateVo::fromJson(JsonValue(t));
    config.businessData = buildCustomerReceivablePrintData(
        bill, typeText, ports.companyName ? ports.companyName() : std::nullopt, unitName,
        ports.now ? ports.now() : QDateTime::currentDateTime());
    // The preview names the shared or printed file after its title (it adds ".pdf").
    QString fileName = buildCustomerReceivablePdfFileName(bill);
    if (fileName.endsWith(QStringLiteral(".pdf")))
        fileName.chop(4);
    config.title = fileName;
    if (ports.openPreview)
        ports.openPreview(context, std::move(config));
}
