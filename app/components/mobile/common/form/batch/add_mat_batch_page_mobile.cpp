#include "components/mobile/common/form/batch/add_mat_batch_page_mobile.h"

#include "components/desktop/basic/select_local.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/form/form_text_fields.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "dao/common_dao.h"
#include "dao/http_request.h"
#include "model/biz/mat_batch_vo.h"
#include "state/bloc_provider.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QCoroFuture>
#include <QFuture>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

AddMatBatchPageServices AddMatBatchPageServices::app() {
    AddMatBatchPageServices services;
    services.load = [](QString path) { return CommonDao::load(std::move(path)); };
    services.save = [](QString path, JsonValue body) {
        return CommonDao::doSave(std::move(path), std::move(body));
    };
    services.customerField = [](std::optional<QString> customerId,
                                std::function<void(const std::optional<QString>&)> onPicked) -> QWidget* {
        SelectLocalConfig config;
        config.localBLoC = BlocProvider::of().local(QStringLiteral("customer"));
        config.value = std::move(customerId);
        config.placeholder = QStringLiteral("请选择客户");
        config.onChanged = [onPicked](const BasicLocalVoPtr& picked) {
            onPicked(picked ? picked->id : std::nullopt);
        };
        return new SelectLocal(std::move(config));
    };
    return services;
}

AddMatBatchPageMobile::AddMatBatchPageMobile(std::shared_ptr<MatBatchVo> batch,
                                             AddMatBatchPageServices services, QWidget* parent)
    : QWidget(parent)
    , _services(std::move(services))
    , _working(std::make_shared<MatBatchVo>(*batch))
    , _editing(batch->id.has_value()) {
    setObjectName(QStringLiteral("addMatBatchPageMobile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#addMatBatchPageMobile { background: #F5F7FA; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget;
    bar->setStyleSheet(QStringLiteral("background: white;"));
    auto* barRow = new QHBoxLayout(bar);
    _back = new QPushButton(QStringLiteral("‹"));
    _back->setObjectName(QStringLiteral("addBatchBack"));
    _back->setFlat(true);
    _back->setStyleSheet(QStringLiteral("font-size: 22px; border: none;"));
    _title = new QLabel(_editing ? QStringLiteral("编辑批次") : QStringLiteral("添加批次"));
    _title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    barRow->addWidget(_back);
    barRow->addWidget(_title, 1, Qt::AlignCenter);
    barRow->addSpacing(_back->sizeHint().width());
    column->addWidget(bar);

    _body = new QStackedWidget;
    auto* ring = new QLabel(QStringLiteral("加载中..."));
    ring->setObjectName(QStringLiteral("addBatchLoading"));
    ring->setAlignment(Qt::AlignCenter);
    _body->addWidget(ring);
    column->addWidget(_body, 1);

    auto* foot = new QWidget;
    foot->setObjectName(QStringLiteral("addBatchFoot"));
    foot->setStyleSheet(QStringLiteral("QWidget#addBatchFoot { background: white; }"));
    auto* shadow = new QGraphicsDropShadowEffect(foot);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, -2);
    shadow->setColor(QColor(0, 0, 0, 0x18));
    foot->setGraphicsEffect(shadow);
    auto* footRow = new QHBoxLayout(foot);
    footRow->setContentsMargins(16, 10, 16, 10);
    _save = new QPushButton(QStringLiteral("保存"));
    _save->setObjectName(QStringLiteral("addBatchSave"));
    _save->setMinimumHeight(44);
    _save->setStyleSheet(
        QStringLiteral("QPushButton { background: #3498DB; color: white; font-weight: bold; "
                       "border: none; border-radius: 6px; font-size: 16px; }"
                       "QPushButton:disabled { background: #8CC4EA; }"));
    footRow->addWidget(_save);
    column->addWidget(foot);

    connect(_back, &QPushButton::clicked, this, [this] { Q_EMIT closed(nullptr); });
    connect(_save, &QPushButton::clicked, this, [this] { startDetached(save()); });
    if (_editing) {
        _loading = true;
        startDetached(loadStored());
    } else {
        buildForm();
    }
}

QCoro::Task<> AddMatBatchPageMobile::loadStored() {
    QPointer<AddMatBatchPageMobile> self(this);
    std::optional<JsonObject> stored;
    try {
        auto request = _services.load(QStringLiteral("biz/batch/r/load.ajax?id=") +
                                      httpEncodeQueryComponent(*_working->id));
        stored = co_await std::move(request);
    } catch (...) {
        // The page edits the batch as it was given.
        stored.reset();
    }
    if (!self)
        co_return;
    if (stored)
        _working = std::make_shared<MatBatchVo>(MatBatchVo::fromJson(JsonValue(*stored)));
    _loading = false;
    buildForm();
}

void AddMatBatchPageMobile::buildForm() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _form = new QWidget;
    auto* rows = new QVBoxLayout(_form);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(14);
    const std::shared_ptr<MatBatchVo> working = _working;
    _code = new FormTextInput(QStringLiteral("请输入批次号"), true, working->code,
                              [working](const QString& text) { working->code = text; });
    _manualNo = new FormTextInput(QStringLiteral("请输入手册号"), false, working->manualNo,
                                  [working](const QString& text) { working->manualNo = text; });
    QWidget* customer = _services.customerField
                            ? _services.customerField(working->targetCustomerId,
                                                      [working](const std::optional<QString>& id) {
                                                          working->targetCustomerId = id;
                                                      })
                            : new QWidget;
    _memo = new FormTextInput(QStringLiteral("请输入备注"), false, working->memo,
                              [working](const QString& text) { working->memo = text; });
    rows->addWidget(new FormLabelMobile(QStringLiteral("批次号"), _code, false, true));
    rows->addWidget(new FormLabelMobile(QStringLiteral("手册号"), _manualNo));
    rows->addWidget(new FormLabelMobile(QStringLiteral("客户"), customer, false, false));
    rows->addWidget(new FormLabelMobile(QStringLiteral("备注"), _memo));
    rows->addStretch(1);
    scroll->setWidget(_form);
    _body->addWidget(scroll);
    _body->setCurrentWidget(scroll);
}

QCoro::Task<> AddMatBatchPageMobile::save() {
    if (_loading || _saving || !_code)
        co_return;
    if (!_code->validate())
        co_return;
    QPointer<AddMatBatchPageMobile> self(this);
    _saving = true;
    _save->setEnabled(false);
    _save->setText(QStringLiteral("…"));
    const QString path =
        _editing ? QStringLiteral("biz/batch/w/update.do") : QStringLiteral("biz/batch/w/insert.do");
    CommonMessage reply(false, QStringLiteral("网络或系统错误"));
    try {
        auto request = _services.save(path, _working->toJson());
        reply = co_await std::move(request);
    } catch (...) {
        // The client has shown the failure; the page stays with what was typed.
    }
    if (!self)
        co_return;
    _saving = false;
    _save->setEnabled(true);
    _save->setText(QStringLiteral("保存"));
    if (reply.success) {
        Q_EMIT closed(std::make_shared<MatBatchVo>(MatBatchVo::fromJson(reply.result)));
        co_return;
    }
    InfoUtils::warning(reply.message);
}

OpenBatchPage AddMatBatchPageMobile::opener(AddMatBatchPageServices services) {
    return [services](QWidget* context,
                      std::shared_ptr<MatBatchVo> batch) -> QCoro::Task<std::shared_ptr<MatBatchVo>> {
        auto* page = new AddMatBatchPageMobile(std::move(batch), services);
        MobileSheetOverlay* overlay = MobileSheetOverlay::open(context, page, 1.0);
        auto promise = std::make_shared<QPromise<std::shared_ptr<MatBatchVo>>>();
        promise->start();
        QFuture<std::shared_ptr<MatBatchVo>> answer = promise->future();
        const auto settle = [promise](const std::shared_ptr<MatBatchVo>& saved) {
            if (promise->future().isFinished())
                return;
            promise->addResult(saved);
            promise->finish();
        };
        QObject::connect(page, &AddMatBatchPageMobile::closed, overlay,
                         [settle, overlay](const std::shared_ptr<MatBatchVo>& saved) {
                             settle(saved);
                             overlay->finish();
                         });
        QObject::connect(overlay, &MobileSheetOverlay::dismissed, overlay, [settle] { settle(nullptr); });
        QObject::connect(overlay, &QObject::destroyed, [settle] { settle(nullptr); });
        co_return co_await answer;
    };
}
