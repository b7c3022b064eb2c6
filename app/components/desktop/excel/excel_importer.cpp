#include "components/desktop/excel/excel_importer.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/common/workspace_business_window.h"
#include "dao/common_dao.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/json_writer.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

const QString excelImporterConfigPath =
    QStringLiteral("core/config/excel/import/load_excel_detail_no_cache.do?importId=");

bool excelImporterAlive(const QWidget* widget) {
    const WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(widget);
    return !source || source->alive();
}

QPushButton* excelImporterFilled(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: #3780F4; color: white; border-radius: 4px; "
                       "padding: 6px 18px; } QPushButton:disabled { background: #A0C0F0; }"));
    return b;
}

// Reads and decodes the file on a worker thread; the size is checked before reading.
XlsxBook excelImporterReadFile(const QString& path) {
    const XlsxReader::Limits limits;
    if (QFileInfo(path).size() > limits.maxFileBytes)
        throw FormatException(QStringLiteral("文件过大"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(file.errorString());
    const QByteArray bytes = file.read(limits.maxFileBytes + 1);
    return XlsxReader::read(bytes, limits);
}

// Appends the reply's messages, takes its counts; answers its "finish".
bool excelImporterApply(ImportResult& into, const JsonValue& result) {
    const JsonValue& messages = result[u"errorMessages"];
    if (messages.isArray())
        for (const JsonValue& m : messages.toArray())
            into.errorMessages << (m.isString() ? m.toString() : JsonWriter::write(m));
    into.results.clear();
    const JsonValue& results = result[u"results"];
    if (results.isArray())
        for (const JsonValue& n : results.toArray())
            into.results << (n.isNumber() ? n.toNumber().toInt() : 0);
    const JsonValue& finish = result[u"finish"];
    return finish.isBool() && finish.toBool();
}

}  // namespace

// ---- ExcelImportPickFile ------------------------------------------------------------------

ExcelImportPickFile::ExcelImportPickFile(ExcelFileDialogs dialogs,
                                         std::function<void(std::shared_ptr<const XlsxSheet>)> onSheet,
                                         QWidget* parent)
    : QWidget(parent), _dialogs(std::move(dialogs)), _onSheet(std::move(onSheet)) {
    setObjectName(QStringLiteral("excelImportPickFile"));
    auto* col = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("选择Excel文件"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    col->addWidget(heading);
    _box = new QPushButton(this);
    _box->setObjectName(QStringLiteral("excelImportChooseBox"));
    _box->setFixedHeight(150);
    _box->setStyleSheet(
        QStringLiteral("QPushButton { border: 2px solid #3780F4; border-radius: 6px; "
                       "background: #F5F9FF; }"));
    connect(_box, &QPushButton::clicked, this, [this] { startDetached(pickFile()); });
    col->addWidget(_box);
    auto* sheetHeading = new QLabel(QStringLiteral("选择工作表"), this);
    sheetHeading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    col->addWidget(sheetHeading);
    _sheets = new VMComboBox(VMComboBoxConfig{}, this);
    _sheets->setObjectName(QStringLiteral("excelImportSheetBox"));
    col->addWidget(_sheets);
    col->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    _next = excelImporterFilled(QStringLiteral("下一步"), this);
    _next->setObjectName(QStringLiteral("excelImportPickNext"));
    connect(_next, &QPushButton::clicked, this, [this] {
        if (!_book || _selected.isEmpty())
            return;
        if (const XlsxSheet* sheet = _book->sheet(_selected))
            _onSheet(std::shared_ptr<const XlsxSheet>(_book, sheet));
    });
    bottom->addWidget(_next);
    col->addLayout(bottom);
    refresh();
}

void ExcelImportPickFile::selectSheet(const QString& name) {
    _selected = name;
    refresh();
}

void ExcelImportPickFile::refresh() {
    if (_picking)
        _box->setText(QStringLiteral("正在选择文件..."));
    else if (!_book)
        _box->setText(QStringLiteral("⇪\n点击选择"));
    else
        _box->setText(QStringLiteral("已选择：") + _fileName);
    VMComboBoxConfig config;
    config.placeholder = QStringLiteral("请先上传Excel文件");
    if (_book)
        for (const QString& name : _book->sheetNames())
            config.items.append(VMComboBoxItem{name, name});
    if (!_selected.isEmpty())
        config.value = QVariant(_selected);
    if (_book)
        config.onChanged = [this](const std::optional<QVariant>& v) {
            selectSheet(v ? v->toString() : QString());
        };
    _sheets->setConfig(std::move(config));
    _next->setEnabled(_book && !_selected.isEmpty());
}

QCoro::Task<> ExcelImportPickFile::pickFile() {
    if (_picking)
        co_return;
    QPointer<ExcelImportPickFile> self(this);
    _picking = true;
    refresh();
    try {
        const std::optional<QString> path = co_await _dialogs.chooseOpenPath(this);
        if (self && path && excelImporterAlive(this)) {
            const QString chosen = *path;
            // The worker hands back the failure's text: QtConcurrent would hide it in QUnhandledException.
            auto job = [chosen]() -> std::pair<std::optional<XlsxBook>, QString> {
                try {
                    return {excelImporterReadFile(chosen), QString()};
                } catch (...) {
                    return {std::nullopt, describeError(std::current_exception())};
                }
            };
            QFuture<std::pair<std::optional<XlsxBook>, QString>> reading = QtConcurrent::run(std::move(job));
            auto [read, failure] = co_await reading;
            if (!read)
                throw FormatException(failure);
            XlsxBook book = std::move(*read);
            if (self && excelImporterAlive(this)) {
                _book = std::make_shared<const XlsxBook>(std::move(book));
                _selected = _book->sheets.isEmpty() ? QString() : _book->sheets[_book->defaultSheet].name;
                _fileName = QFileInfo(chosen).fileName();
            }
        }
    } catch (...) {
        if (self && excelImporterAlive(this)) {
            InfoUtils::error(QStringLiteral("文件选择出错: ") + describeError(std::current_exception()));
            debugPrint(describeError(std::current_exception()));
        }
    }
    if (!self)
        co_return;
    _picking = false;
    refresh();
}

// ---- ExcelImportColumnMapping -------------------------------------------------------------

ExcelImportColumnMapping::ExcelImportColumnMapping(qint64 configId,
                                                   std::function<void(ExcelImportRows, ExcelDetailVo)> onNext,
                                                   std::function<void(int)> goToStep, QWidget* parent)
    : QWidget(parent), _configId(configId), _onNext(std::move(onNext)), _goToStep(std::move(goToStep)) {
    setObjectName(QStringLiteral("excelImportColumnMapping"));
    auto* col = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* table = new QWidget(scroll);
    _grid = new QGridLayout(table);
    _grid->setAlignment(Qt::AlignTop);
    for (int c = 0; c < 3; ++c) {
        auto* head = new QLabel(QStringList{"目标栏位", "Excel栏位", "说明"}[c], table);
        head->setStyleSheet(QStringLiteral("font-weight: bold; background: #F5F7FA; padding: 6px;"));
        _grid->addWidget(head, 0, c);
        _grid->setColumnStretch(c, 1);
    }
    scroll->setWidget(table);
    col->addWidget(scroll, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* back = new QPushButton(QStringLiteral("上一步"), this);
    back->setObjectName(QStringLiteral("excelImportMappingBack"));
    connect(back, &QPushButton::clicked, this, [this] { _goToStep(0); });
    _next = excelImporterFilled(QStringLiteral("下一步"), this);
    _next->setObjectName(QStringLiteral("excelImportMappingNext"));
    connect(_next, &QPushButton::clicked, this, [this] {
        if (!_config || !_sheet)
            return;
        _onNext(excel_import::sheetToJson(*_sheet, *_config, _indices), *_config);
    });
    bottom->addWidget(back);
    bottom->addWidget(_next);
    col->addLayout(bottom);
}

void ExcelImportColumnMapping::setSheet(std::shared_ptr<const XlsxSheet> sheet) {
    _sheet = std::move(sheet);
    _columns = excel_import::headerColumns(*_sheet);
    startDetached(initExcelConfig(++_generation));
}

void ExcelImportColumnMapping::setIndex(int target, int sheetColumn) {
    if (target >= 0 && target < _indices.size())
        _indices[target] = sheetColumn;
}

QCoro::Task<> ExcelImportColumnMapping::initExcelConfig(quint64 generation) {
    QPointer<ExcelImportColumnMapping> self(this);
    std::optional<JsonObject> body;
    try {
        body = co_await CommonDao::load(excelImporterConfigPath + QString::number(_configId));
    } catch (...) {
        debugPrint(QStringLiteral("导入配置加载失败: ") + describeError(std::current_exception()));
        co_return;
    }
    if (!self || generation != _generation || !body || !excelImporterAlive(this))
        co_return;
    ExcelDetailVo config = ExcelDetailVo::fromJson(JsonValue(*body));
    if (config.excelExtList.empty())
        co_return;
    _indices = excel_import::matchColumns(config, _columns);
    _config = std::move(config);
    rebuildTable();
}

void ExcelImportColumnMapping::rebuildTable() {
    qDeleteAll(_cells);
    _cells.clear();
    _boxes.clear();
    if (!_config)
        return;
    QWidget* table = _grid->parentWidget();
    QList<VMComboBoxItem> items;
    for (const ExcelSheetColumn& c : _columns)
        items.append(VMComboBoxItem{c.index, c.text});
    for (int i = 0; i < static_cast<int>(_config->excelExtList.size()); ++i) {
        const ExcelExtDetailVo& column = _config->excelExtList[static_cast<size_t>(i)];
        auto* name = new QLabel(column.name, table);
        VMComboBoxConfig boxConfig;
        boxConfig.items = items;
        if (_indices[i] >= 0)
            boxConfig.value = QVariant(_indices[i]);
        boxConfig.onChanged = [this, i](const std::optional<QVariant>& v) {
            setIndex(i, v ? v->toInt() : -1);
        };
        auto* box = new VMComboBox(std::move(boxConfig), table);
        box->setObjectName(QStringLiteral("excelImportColumn%1").arg(i));
        auto* memo = new QLabel(column.memo.value_or(QString()), table);
        memo->setStyleSheet(QStringLiteral("color: grey;"));
        _grid->addWidget(name, i + 1, 0);
        _grid->addWidget(box, i + 1, 1);
        _grid->addWidget(memo, i + 1, 2);
        _cells << name << box << memo;
        _boxes << box;
    }
}

// ---- ExcelImportConsole -------------------------------------------------------------------

ExcelImportConsole::ExcelImportConsole(ExcelDetailVo config, QList<JsonObject> rows,
                                       std::function<void(int)> goToStep, qint64 configId, AppClock& clock,
                                       QWidget* parent)
    : QWidget(parent)
    , _config(std::move(config))
    , _url(_config.url)
    , _rows(std::move(rows))
    , _goToStep(std::move(goToStep))
    , _configId(configId)
    , _clock(clock) {
    setObjectName(QStringLiteral("excelImportConsole"));
    auto* col = new QVBoxLayout(this);
    auto* cards = new QHBoxLayout;
    const QList<std::pair<QString, QString>> captions{
        {QStringLiteral("总行数"), QStringLiteral("black")},
        {QStringLiteral("成功"), QStringLiteral("#2E7D32")},
        {QStringLiteral("失败"), QStringLiteral("#D32F2F")},
        {QStringLiteral("导入进度"), QStringLiteral("#1976D2")}};
    for (int i = 0; i < captions.size(); ++i) {
        auto* card = new QFrame(this);
        card->setObjectName(QStringLiteral("excelImportCard%1").arg(i));
        card->setStyleSheet(
            QStringLiteral("#excelImportCard%1 { border: 1px solid #E4E7ED; border-radius: 6px; "
                           "background: white; }")
                .arg(i));
        auto* inner = new QVBoxLayout(card);
        auto* caption = new QLabel(captions[i].first, card);
        caption->setStyleSheet(QStringLiteral("color: grey;"));
        auto* valueRow = new QHBoxLayout;
        auto* value = new QLabel(card);
        value->setObjectName(QStringLiteral("excelImportValue%1").arg(i));
        value->setStyleSheet(
            QStringLiteral("font-size: 22px; font-weight: bold; color: %1;").arg(captions[i].second));
        valueRow->addWidget(value);
        if (i == 3) {
            _progressRing = new QLabel(QStringLiteral("◌"), card);
            _progressRing->setStyleSheet(QStringLiteral("color: #1976D2;"));
            valueRow->addWidget(_progressRing);
        }
        valueRow->addStretch(1);
        inner->addWidget(caption);
        inner->addLayout(valueRow);
        cards->addWidget(card, 1);
        _values << value;
    }
    col->addLayout(cards);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { border: 1px solid #E4E7ED; border-radius: 4px; }"));
    _messages = new QWidget(scroll);
    _messages->setObjectName(QStringLiteral("excelImportMessages"));
    new QVBoxLayout(_messages);
    scroll->setWidget(_messages);
    col->addWidget(scroll, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* back = new QPushButton(QStringLiteral("上一步"), this);
    back->setObjectName(QStringLiteral("excelImportConsoleBack"));
    connect(back, &QPushButton::clicked, this, [this] { _goToStep(1); });
    _retry = new QPushButton(QStringLiteral("重新导入"), this);
    _retry->setObjectName(QStringLiteral("excelImportRetry"));
    connect(_retry, &QPushButton::clicked, this, &ExcelImportConsole::beginImport);
    auto* close = excelImporterFilled(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("excelImportClose"));
    connect(close, &QPushButton::clicked, this, [this] {
        stopPolling();
        completeWorkspaceControl(this);
    });
    bottom->addWidget(back);
    bottom->addWidget(_retry);
    bottom->addWidget(close);
    col->addLayout(bottom);
    beginImport();
}

ExcelImportConsole::~ExcelImportConsole() {
    stopPolling();
}

bool ExcelImportConsole::alive() const {
    return excelImporterAlive(this);
}

void ExcelImportConsole::stopPolling() {
    _timer.reset();
    ++_run;  // a status reply in flight schedules nothing more
}

void ExcelImportConsole::beginImport() {
    stopPolling();
    const quint64 run = _run;
    _result = ImportResult{};
    _importAnswered = false;
    // Rows go only to a path under the API base: the address comes from the server's data.
    if (!excel_import::isSafeImportUrl(_url)) {
        _importing = false;
        refresh();
        InfoUtils::error(QStringLiteral("导入地址无效: ") + _url);
        return;
    }
    _importing = true;
    refresh();
    startDetached(sendImport(run));
    scheduleTick(run);
}

QCoro::Task<> ExcelImportConsole::sendImport(quint64 run) {
    QPointer<ExcelImportConsole> self(this);
    JsonArray data;
    for (const JsonObject& r : _rows)
        data.append(JsonValue(r));
    JsonObject body{{QStringLiteral("importId"), _configId},
                    {QStringLiteral("reversed"), false},
                    {QStringLiteral("jsonData"), JsonValue(std::move(data))}};
    std::optional<CommonMessage> reply;
    try {
        auto request = CommonDao::postByJson(_url, std::move(body));
        reply = co_await std::move(request);
    } catch (...) {
        debugPrint(QStringLiteral("导入请求失败: ") + describeError(std::current_exception()));
    }
    if (!self || run != _run || !alive())
        co_return;
    _importAnswered = true;
    _importing = false;  // a failed import may be started again
    if (reply && reply->success) {
        _result.errorMessages.clear();
        _result.finish = excelImporterApply(_result, reply->result);
    }
    refresh();
}

void ExcelImportConsole::scheduleTick(quint64 run) {
    _timer = _clock.singleShot(std::chrono::seconds(1), [this, run] { startDetached(tick(run)); });
}

QCoro::Task<> ExcelImportConsole::tick(quint64 run) {
    QPointer<ExcelImportConsole> self(this);
    if (run != _run || !alive() || _result.finish)
        co_return;
    // One status request at a time: the next tick is set when this one is answered.
    _statusInFlight = true;
    std::optional<CommonMessage> reply;
    try {
        JsonObject query{{QStringLiteral("msgBegin"), static_cast<qint64>(_result.errorMessages.size())}};
        auto request = CommonDao::postByUrl(
            QStringLiteral("/core/config/excel/import/load_import_status.ajax"), std::move(query));
        reply = co_await std::move(request);
    } catch (...) {
        debugPrint(QStringLiteral("导入进度读取失败: ") + describeError(std::current_exception()));
    }
    if (!self)
        co_return;
    _statusInFlight = false;
    if (run != _run || !alive() || !reply || !reply->success)
        co_return;
    const bool finished = excelImporterApply(_result, reply->result);
    // Before this import has been answered, "finish" may still be the previous import's.
    if (finished && _importAnswered)
        _result.finish = true;
    refresh();
    if (!_result.finish)
        scheduleTick(run);
}

void ExcelImportConsole::refresh() {
    auto value = [this](int index) {
        return index < _result.results.size() ? QString::number(_result.results[index]) : QString();
    };
    _values[0]->setText(value(0));
    _values[1]->setText(value(2));
    _values[2]->setText(value(1));
    _values[3]->setText(_result.finish ? QStringLiteral("完成") : QStringLiteral("处理中"));
    _values[3]->setStyleSheet(
        QStringLiteral("font-size: 22px; font-weight: bold; color: %1;")
            .arg(_result.finish ? QStringLiteral("#2E7D32") : QStringLiteral("#1976D2")));
    _progressRing->setVisible(!_result.finish);
    _retry->setEnabled(!_importing);
    QLayout* layout = _messages->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (_result.errorMessages.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("无错误信息"), _messages);
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: grey;"));
        layout->addWidget(none);
        return;
    }
    for (const QString& m : _result.errorMessages) {
        if (m == u"导入完成")
            continue;
        auto* line = new QLabel(QStringLiteral("<span style='color:#D32F2F'>●</span> ") + m.toHtmlEscaped(),
                                _messages);
        line->setTextFormat(Qt::RichText);
        layout->addWidget(line);
    }
    static_cast<QVBoxLayout*>(layout)->addStretch(1);
}

// ---- ExcelImporter ------------------------------------------------------------------------

ExcelImporter::ExcelImporter(qint64 configId, AppClock& clock, ExcelFileDialogs dialogs, QWidget* parent)
    : QWidget(parent), _configId(configId), _clock(clock) {
    setObjectName(QStringLiteral("excelImporter"));
    setMaximumSize(720, 600);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 12);
    col->addWidget(new CommonDialogTitle(
        CommonDialogTitle::Config{QStringLiteral("Excel导入"), {}, {}, true, true, {}}, this));
    auto* markers = new QHBoxLayout;
    const QStringList titles{QStringLiteral("文件选取"), QStringLiteral("栏位指定"),
                             QStringLiteral("开始导入")};
    for (int i = 0; i < titles.size(); ++i) {
        auto* marker = new QPushButton(QStringLiteral("%1  %2").arg(i + 1).arg(titles[i]), this);
        marker->setObjectName(QStringLiteral("excelImportStep%1").arg(i));
        connect(marker, &QPushButton::clicked, this, [this, i] {
            if (stepPresent(i))
                goToStep(i);
        });
        markers->addWidget(marker, 1);
        _markers << marker;
    }
    col->addLayout(markers);
    _stack = new QStackedWidget(this);
    _pick = new ExcelImportPickFile(
        std::move(dialogs),
        [this](std::shared_ptr<const XlsxSheet> sheet) {
            if (!_mapping) {
                _mapping = new ExcelImportColumnMapping(
                    _configId,
                    [this](ExcelImportRows rows, ExcelDetailVo config) {
                        if (rows.rows.isEmpty())
                            return;
                        if (!_console) {
                            _console = new ExcelImportConsole(
                                std::move(config), std::move(rows.rows), [this](int s) { goToStep(s); },
                                _configId, _clock, _stack);
                            _stack->addWidget(_console);
                        } else {
                            _console->setRows(std::move(rows.rows));
                        }
                        goToStep(2);
                    },
                    [this](int s) { goToStep(s); }, _stack);
                _stack->addWidget(_mapping);
            }
            _mapping->setSheet(std::move(sheet));
            goToStep(1);
        },
        _stack);
    _stack->addWidget(_pick);
    col->addWidget(_stack, 1);
    refreshMarkers();
}

bool ExcelImporter::stepPresent(int step) const {
    return step == 0 || (step == 1 && _mapping) || (step == 2 && _console);
}

void ExcelImporter::goToStep(int step) {
    if (!stepPresent(step))
        return;
    _step = step;
    _stack->setCurrentWidget(step == 0   ? static_cast<QWidget*>(_pick)
                             : step == 1 ? static_cast<QWidget*>(_mapping)
                                         : static_cast<QWidget*>(_console));
    refreshMarkers();
}

void ExcelImporter::refreshMarkers() {
    for (int i = 0; i < _markers.size(); ++i)
        _markers[i]->setStyleSheet(
            i == _step
                ? QStringLiteral("QPushButton { background: #E8F1FF; color: #3780F4; border: none; "
                                 "padding: 10px; font-weight: bold; }")
                : QStringLiteral("QPushButton { background: transparent; color: #303133; border: none; "
                                 "padding: 10px; }"));
}
