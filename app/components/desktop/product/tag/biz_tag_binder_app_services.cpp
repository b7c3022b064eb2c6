#include "components/desktop/basic/input_unit_number.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/product/tag/biz_tag_binder.h"
#include "components/desktop/product/tag/tag_label_app_printing.h"
#include "dao/app_dio.h"
#include "dao/biz_tag_dao.h"
#include "dao/node_tasks_dao.h"
#include "model/sys/basic_local_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QPointer>
#include <memory>

BizTagBinderServices BizTagBinderServices::fromApp(const QObject* context) {
    BizTagBinderServices services;
    auto dao = std::make_shared<const BizTagDao>(AppDio::instance());
    services.fetchTag = [dao](BizTagVo tag) { return dao->fetchTag(std::move(tag)); };
    auto tasks = std::make_shared<NodeTasksDao>(AppDio::instance());
    services.loadNodeTasks = [tasks](const QString& nodeId) { return tasks->loadNodeTasks(nodeId); };

    // The state holder is read at each call: the panel may outlive a sign-in.
    QPointer<const QObject> guard(context);
    const bool withContext = context != nullptr;
    auto provider = [guard, withContext]() -> BlocProvider* {
        if (withContext && !guard)
            return nullptr;
        try {
            return &BlocProvider::of(guard.data());
        } catch (const StateError&) {
            return nullptr;
        }
    };
    if (BlocProvider* p = provider())
        services.scanHub = &p->bizTagCardScanBLoC();
    services.quantityNormalizer = [provider](const Decimal& quantity,
                                             const std::optional<QString>& unitId) -> std::optional<Decimal> {
        BlocProvider* p = provider();
        return p ? std::optional(p->unitBloc().normalizeBizTagQuantity(quantity, unitId)) : std::nullopt;
    };
    services.hasResource = [provider](const QString& resource) {
        BlocProvider* p = provider();
        return p && p->userDetailBLoC().hasResource(resource);
    };
    services.unitName = [provider](const std::optional<QString>& unitId) {
        BlocProvider* p = provider();
        const LocalBLoC* units = p ? p->local(QStringLiteral("unit")) : nullptr;
        const BasicLocalVoPtr unit = units ? units->get(unitId) : nullptr;
        return unit ? unit->vname() : QString();
    };
    services.shelfName = [provider](const QString& shelfId) {
        BlocProvider* p = provider();
        const LocalBLoC* shelves = p ? p->local(QStringLiteral("shelf")) : nullptr;
        const BasicLocalVoPtr shelf = shelves ? shelves->get(shelfId) : nullptr;
        return shelf ? shelf->vname() : shelfId;
    };
    services.printTags = [](BizTagList tags, QWidget* context) {
        return AppTagLabelPrinting::instance().service().printTags(context, std::move(tags));
    };
    services.editTemplate = [](QWidget* context) {
        AppTagLabelPrinting::instance().service().editTemplate(context);
    };
    services.selectPrinter = [](QWidget* context) {
        startDetached(AppTagLabelPrinting::instance().service().selectPrinter(context));
    };
    services.quantityInput = [](BizTagQuantityInputSetup setup, QWidget* parent) -> QWidget* {
        InputUnitNumberConfig config;
        config.amount = setup.amount;
        config.unitId = setup.unitId;
        config.chainUnitId = setup.chainUnitId;
        config.readOnly = setup.readOnly;
        config.placeholder = setup.placeholder;
        config.onChanged = std::move(setup.onChanged);
        return new InputUnitNumber2(std::move(config), parent);
    };
    services.shelfPicker = [](BizTagShelfPickerSetup setup, QWidget* parent) -> QWidget* {
        SelectMasterDataConfig config;
        config.value = setup.shelfId;
        config.warehsId = setup.areaId;
        config.enabled = setup.enabled;
        config.placeholder = QStringLiteral("选择库位");
        auto onChanged = std::move(setup.onChanged);
        config.onChanged = [onChanged](const BasicLocalVoPtr& shelf) {
            if (onChanged)
                onChanged(shelf ? shelf->id : std::nullopt);
        };
        return new SelectShelf(std::move(config), parent);
    };
    return services;
}
