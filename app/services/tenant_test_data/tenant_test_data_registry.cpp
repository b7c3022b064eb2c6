#include "services/tenant_test_data/tenant_test_data_registry.h"

#include "services/tenant_test_data/rebuild_registry.h"
#include "services/tenant_test_data/workshop/workshop_units.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/rebuild_template_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

JsonValue tenantTestDataReadFile(const QDir& folder, const QString& name) {
    const QString path = folder.absoluteFilePath(name + QStringLiteral(".json"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TenantTestDataFileError(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TenantTestDataFileError(path, file.errorString());
    try {
        return JsonReader::parse(bytes);
    } catch (const FormatException& error) {
        throw FormatException(name + QStringLiteral(".json：") + error.message());
    }
}

}  // namespace

TenantTestDataFileError::TenantTestDataFileError(QString path, QString osMessage)
    : _path(std::move(path)), _osMessage(std::move(osMessage)) {
    _what = (_path + QStringLiteral(": ") + _osMessage).toUtf8();
}

std::shared_ptr<RebuildRegistry> createTenantTestDataRegistry() {
    // In the order of the production table; further handlers join as their kinds are built.
    RebuildRegistry::Executors handlers{std::make_shared<WorkshopQuantityUnitExecutor>(),
                                        std::make_shared<InitializedUnitExecutor>()};
    RebuildRegistry::CheckExecutors checks;
    return std::make_shared<RebuildRegistry>(handlers, checks);
}

QCoro::Task<std::shared_ptr<RebuildRegistry>> loadTenantTestDataRegistry(QString folderPath) {
    std::shared_ptr<RebuildRegistry> registry = createTenantTestDataRegistry();
    const QFileInfo info(folderPath);
    if (!info.isDir())
        throw TenantTestDataFileError(info.absoluteFilePath(), QStringLiteral("目录不存在"));
    const QDir folder(info.absoluteFilePath());
    JsonArray data;
    QStringList labels;
    for (const QString& name : {QStringLiteral("masters"), QStringLiteral("products"), QStringLiteral("business")}) {
        const JsonArray entries = RebuildTemplateReader::array(tenantTestDataReadFile(folder, name));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            data.append(entries.at(i));
            labels.append(name + QStringLiteral(".json[") + QString::number(i + 1) + QStringLiteral("]"));
        }
    }
    JsonObject document;
    document.insert(QStringLiteral("manifest"), tenantTestDataReadFile(folder, QStringLiteral("manifest")));
    document.insert(QStringLiteral("data"), std::move(data));
    document.insert(QStringLiteral("expectations"), tenantTestDataReadFile(folder, QStringLiteral("expectations")));
    document.insert(QStringLiteral("checks"), tenantTestDataReadFile(folder, QStringLiteral("checks")));
    registry->registerTemplate(document, labels);
    co_return registry;
}
