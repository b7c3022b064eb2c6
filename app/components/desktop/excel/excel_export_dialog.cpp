#include "components/desktop/excel/excel_export_dialog.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "dao/basic_dao.h"
#include "dao/common_dao.h"
#include "model/search_data_snapshot.h"
#include "utils/async.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/template/template_value.h"

#include <QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <utility>

ExcelExportDialog::ExcelExportDialog(qint64 configId, qint64 rowCount, QString listUrl,
                                     std::shared_ptr<SearchDataHolder> holder, ExcelRowTransformer rowHook,
                                     ExcelFileDialogs dialogs, QWidget* parent)
    : QWidget(parent)
    , _configId(configId)
    , _listUrl(std::move(listUrl))
    , _holder(std::move(holder))
    , _rowHook(std::move(rowHook))
    , _dialogs(std::move(dialogs)) {
    setObjectName(QStringLiteral("excelExportDialog"));
    setMaximumWidth(420);
    setMinimumWidth(360);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 16);
    col->addWidget(new CommonDialogTitle(
        CommonDialogTitle::Config{QStringLiteral("Excel导出"), {}, {}, true, true, {}}, this));
    auto* count = new QLabel(QString::number(rowCount), this);
    count->setObjectName(QStringLiteral("excelExportRowCount"));
    count->setAlignment(Qt::AlignCenter);
    count->setStyleSheet(QStringLiteral("color: #3780F4; font-size: 28px; font-weight: bold;"));
    auto* caption = new QLabel(QStringLiteral("本次导出数据条数"), this);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("color: grey;"));
    col->addSpacing(16);
    col->addWidget(count);
    col->addWidget(caption);
    col->addSpacing(24);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("excelExportCancel"));
    connect(_cancel, &QPushButton::clicked, this, [this] { completeWorkspaceControl(this); });
    _export = new AsyncFilledButton(
        QStringLiteral("导出"), [this] { return exportToFile(); }, this);
    _export->setObjectName(QStringLiteral("excelExportSubmit"));
    buttons->addWidget(_cancel);
    buttons->addWidget(_export);
    col->addLayout(buttons);
    startDetached(initExcelConfig());
}

bool ExcelExportDialog::alive() const {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
    return !source || source->alive();
}

QCoro::Task<> ExcelExportDialog::initExcelConfig() {
    QPointer<ExcelExportDialog> self(this);
    try {
        const std::optional<JsonObject> body = co_await CommonDao::load(
            QStringLiteral("core/config/excel/import/load_excel_detail_no_cache.do?importId=") +
            QString::number(_configId));
        if (!self || !body || !alive())
            co_return;
        _excelDetailVo = ExcelDetailVo::fromJson(JsonValue(*body));
    } catch (...) {
        // The export reports the missing configuration when it is asked for.
        debugPrint(QStringLiteral("导出配置加载失败: ") + describeError(std::current_exception()));
    }
}

QCoro::Task<std::optional<QByteArray>> ExcelExportDialog::fetchAllPageData() {
    if (!_excelDetailVo)
        throw StateError(QStringLiteral("导出配置未加载"));
    // A copy of the search: later changes on the list page do not reach this export.
    auto copy = SearchDataHolder::fromSnapshot(_holder->toSnapshot());
    copy->clearChanged();
    const QString url = _listUrl;
    auto announced = std::make_shared<qint64>(-1);
    auto received = std::make_shared<qint64>(0);
    // With every column read by its path and no row hook, only the fields those paths
    // start from (and the custom properties, which may hold a column) are converted.
    auto needed = std::make_shared<QSet<QString>>();
    if (!_rowHook) {
        for (const ExcelExtDetailVo& column : _excelDetailVo->excelExtList) {
            if (!column.prop) {
                needed.reset();
                break;
            }
            needed->insert(column.prop->section(u'.', 0, 0));
        }
        if (needed)
            needed->insert(QStringLiteral("customizeProps"));
    } else {
        needed.reset();
    }
    // One page loads ahead while the rows of the one before are converted off the UI thread.
    auto ahead = std::make_shared<std::optional<std::pair<qint64, QFuture<CommonPage>>>>();
    const auto request = [copy, url](qint64 begin, qint64 pageSize) {
        CommonPage page;
        page.begin = begin;
        page.pageSize = pageSize;
        page.end = 0;
        return shareTask(BasicDao::searchPage(url, copy, page));
    };
    ExcelPageLoader loader = [request, ahead, needed, announced, received](
                                 qint64 begin, qint64 pageSize) -> QCoro::Task<TemplateList> {
        QFuture<CommonPage> pending =
            *ahead && (*ahead)->first == begin ? (*ahead)->second : request(begin, pageSize);
        ahead->reset();
        CommonPage loaded = co_await pending;
        if (!loaded.dataList)
            throw StateError(QStringLiteral("Unable to load export page"));
        if (begin == 0)
            *announced = loaded.total;
        if (static_cast<qint64>(loaded.dataList->size()) >= pageSize)
            *ahead = std::pair{begin + pageSize, request(begin + pageSize, pageSize)};
        std::shared_ptr<const QSet<QString>> fields = needed;
        auto convert = [records = std::move(*loaded.dataList), fields]() mutable {
            return ExcelExportDialog::exportRows(std::move(records), fields.get());
        };
        QFuture<TemplateList> converting = QtConcurrent::run(std::move(convert));
        TemplateList rows = co_await converting;
        *received += static_cast<qint64>(rows.size());
        co_return rows;
    };
    QCoro::Task<ExcelWorkbook> writing =
        StandardExcelExport::write(_excelDetailVo->excelExtList, std::move(loader), _rowHook);
    ExcelWorkbook workbook = co_await std::move(writing);
    // A server that caps the page size ends the paging early: never save a cut list as whole.
    if (*announced > *received)
        throw StateError(
            QStringLiteral("导出数据不完整：已取得 %1 条，共 %2 条").arg(*received).arg(*announced));
    if (workbook.rows == 0)
        co_return std::nullopt;
    if (!workbook.bytes)
        throw StateError(QStringLiteral("生成 Excel 失败"));
    co_return std::move(workbook.bytes);
}

TemplateList ExcelExportDialog::exportRows(std::vector<JsonObject> records, const QSet<QString>* fields) {
    TemplateList rows;
    rows.reserve(static_cast<qsizetype>(records.size()));
    for (JsonObject& record : records) {
        if (!fields) {
            rows.append(TemplateValue::fromJson(JsonValue(std::move(record))));
            continue;
        }
        TemplateMap row;
        for (qsizetype i = 0; i < record.size(); ++i) {
            const auto& member = record.memberAt(i);
            if (fields->contains(member.first))
                row.insert(member.first, TemplateValue::fromJson(member.second));
        }
        rows.append(TemplateValue::map(std::move(row)));
    }
    return rows;
}

QCoro::Task<> ExcelExportDialog::exportToFile() {
    QPointer<ExcelExportDialog> self(this);
    try {
        std::optional<QByteArray> workbook = co_await fetchAllPageData();
        if (!self)
            co_return;
        if (!workbook) {
            if (alive())
                InfoUtils::error(QStringLiteral("加载导出数据失败"));
            co_return;
        }
        const QByteArray bytes = std::move(*workbook);
        if (!self || !alive())
            co_return;
        const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(this);
        if (source && !source->interactive())
            co_return;
        const QString proposed = _excelDetailVo->name + u'_' +
                                 QString::number(QDateTime::currentMSecsSinceEpoch()) +
                                 QStringLiteral(".xlsx");
        const std::optional<QString> path =
            co_await _dialogs.chooseSavePath(this, QStringLiteral("请选择保存位置"), proposed);
        if (!self || !alive())
            co_return;
        if (!path) {
            debugPrint(QStringLiteral("用户取消保存"));
            co_return;
        }
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw StateError(QStringLiteral("文件写入失败: ") + file.errorString());
        if (alive()) {
            InfoUtils::success(QStringLiteral("导出成功"));
            completeWorkspaceControl(this);
        }
    } catch (...) {
        if (self && self->alive())
            InfoUtils::error(QStringLiteral("导出出错: ") + describeError(std::current_exception()));
        throw;
    }
}
