#include "components/desktop/common/pdf_preview_page.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/json_edit_dialog.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "dao/common_dao.h"
#include "dao/sys_dao.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "state/value_notifier.h"
#include "utils/app_preferences.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/print/print_paper_preferences.h"
#include "utils/print/standard_pdf_generation.h"
#include "utils/template/template_value.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoroFuture>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString pdfPreviewPrint = QStringLiteral("打印");
const QString pdfPreviewShare = QStringLiteral("分享");

QString pdfPreviewLastTemplateKey(const QString& code) {
    return QStringLiteral("lastTemplateKey_") + code;
}

// A reply's result as a new record id.
std::optional<qint64> pdfPreviewResultId(const CommonMessage& reply) {
    if (const JsonNumber* number = reply.result.asNumber())
        return number->toInt();
    if (const QString* text = reply.result.asString()) {
        bool ok = false;
        const qint64 id = text->toLongLong(&ok);
        if (ok)
            return id;
    }
    return std::nullopt;
}

// A white action of the bar: an icon, a gap of 4 and the text at size 12.
QPushButton* pdfPreviewAction(const QString& text, QStyle::StandardPixmap icon, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("pdfPreviewAction"));
    button->setProperty("actionLabel", text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(14, 14));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Waits for a dialog opened with open() to finish; true when it was accepted.
QCoro::Task<bool> pdfPreviewAwaitDialog(QDialog* dialog) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> done = promise->future();
    QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
        promise->addResult(result == QDialog::Accepted);
        promise->finish();
    });
    dialog->open();
    co_return co_await done;
}

// Prints the PDF through the system's print dialog, page by page as images.
QCoro::Task<bool> pdfPreviewPrintPdf(QWidget* context, QByteArray pdf, QString jobName) {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    auto* dialog = new QPrintDialog(printer.get(), context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answer = pdfPreviewAwaitDialog(dialog);
    const bool accepted = co_await std::move(answer);
    if (!accepted)
        co_return false;
    QPdfDocument document;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        throw StateError(QStringLiteral("PDF 无法读取"));
    QPainter painter;
    if (!painter.begin(printer.get()))
        throw StateError(QStringLiteral("打印机无法开始打印"));
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0)
            printer->newPage();
        const QRect target = painter.viewport();
        const QSizeF points = document.pagePointSize(page);
        const double scale = std::min(target.width() / points.width(), target.height() / points.height());
        const QSize size(int(points.width() * scale), int(points.height() * scale));
        painter.drawImage(QRect(QPoint(0, 0), size), document.render(page, size));
    }
    painter.end();
    co_return true;
}

// Hands the PDF over as a file the user names.
QCoro::Task<bool> pdfPreviewSharePdf(QWidget* context, QByteArray pdf, QString fileName) {
    auto* dialog = new QFileDialog(context, pdfPreviewShare, fileName + QStringLiteral(".pdf"),
                                   QStringLiteral("PDF (*.pdf)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Taken when chosen: the dialog deletes itself once it closes.
    auto chosen = std::make_shared<QString>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString& path) { *chosen = path; });
    auto answer = pdfPreviewAwaitDialog(dialog);
    const bool accepted = co_await std::move(answer);
    if (!accepted || chosen->isEmpty())
        co_return false;
    QFile file(*chosen);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        throw StateError(QStringLiteral("文件无法写入：") + file.errorString());
    co_return true;
}

}  // namespace

PdfPreviewServices PdfPreviewServices::app() {
    PdfPreviewServices s;
    s.loadDictionary = [](QString type) -> QCoro::Task<> {
        auto load = SysDao::dictionaryCheckAwait(BlocProvider::of(), std::move(type));
        co_await std::move(load);
    };
    s.loadData = [](QString path) { return CommonDao::load(std::move(path)); };
    s.render = [](PrintTemplateVo printTemplate, JsonObject data, bool landscape, PdfPageFormat format) {
        return StandardPdfGeneration::generate(
            std::move(printTemplate), TemplateValue::fromJson(JsonValue(std::move(data))), landscape, format);
    };
    s.preferences = AppSp::hasPresf() ? &AppSp::presf() : nullptr;
    s.canEditTemplates = [] {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->userDetailBLoC().hasResource(QStringLiteral("application_s"));
    };
    s.editTemplate = [](QWidget* context, QString json) -> QCoro::Task<std::optional<PdfTemplateEdit>> {
        auto edit = std::make_shared<std::optional<PdfTemplateEdit>>();
        auto builder = [edit, json](QWidget* parent) -> QWidget* {
            return new JsonEditDialog(
                json,
                [edit](const QString& text) {
                    *edit = PdfTemplateEdit{text, std::nullopt};
                },
                [edit](const QString& name, const QString& text) {
                    *edit = PdfTemplateEdit{text, name};
                },
                parent);
        };
        QFuture<QVariant> closed = showWorkspaceBusinessDialog(context, std::move(builder));
        co_await closed;
        co_return *edit;
    };
    s.postJson = [](QString path, JsonObject map) {
        return CommonDao::postByJson(std::move(path), std::move(map));
    };
    s.successToast = [](const QString& text) { InfoUtils::success(text); };
    s.print = pdfPreviewPrintPdf;
    s.share = pdfPreviewSharePdf;
    s.close = [](QWidget* page) { completeWorkspaceControl(page); };
    return s;
}

PdfPreviewPage::PdfPreviewPage(PdfPreviewConfig config, PdfPreviewServices services, QWidget* parent)
    : QFrame(parent)
    , _config(std::move(config))
    , _services(std::move(services))
    , _pageFormat(PdfPageFormat::a4()) {
    setObjectName(QStringLiteral("pdfPreviewPage"));
    setStyleSheet(QStringLiteral(
        "#pdfPreviewPage { background: #E8EAED; }"
        "#pdfPreviewBar { background: #3780F4; }"
        "#pdfPreviewBar QPushButton { color: white; font-size: 12px; border: none; padding: 4px 8px; }"
        "#pdfPreviewBar QPushButton:disabled { color: rgba(255, 255, 255, 0.45); }"
        "#pdfPreviewBar QLabel { color: white; font-size: 12px; }"
        "#pdfPreviewError { color: #E84D37; }"));
    _control = new WorkspaceControlState(this);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);

    if (fileMode()) {
        CommonDialogTitle::Config title;
        title.title = _config.title.value_or(QString());
        _column->addWidget(new CommonDialogTitle(title, this));
    } else if (!_config.templates.isEmpty()) {
        // Start on the kind's last template, paper and orientation.
        const PrintTemplateVo& first = _config.templates.first();
        _currentTemplateId = first.id;
        _kindCode = first.code;
        if (_services.preferences) {
            const PrintPaperSettings paper = PrintPaperPreferences(*_services.preferences).read(_kindCode);
            _pageFormat = paper.format();
            _landscape = paper.landscape();
            const std::optional<qint64> last =
                _services.preferences->getInt(pdfPreviewLastTemplateKey(_kindCode));
            if (last && std::any_of(_config.templates.begin(), _config.templates.end(),
                                    [&](const PrintTemplateVo& t) { return t.id == *last; }))
                _currentTemplateId = *last;
        }
    }
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("pdfPreviewFileMessage"));
    _message->setContentsMargins(16, 6, 16, 6);
    _message->setStyleSheet(QStringLiteral("color: #E84D37; background: #FFF0F0;"));
    _message->hide();
    _column->addWidget(_message);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("pdfPreviewPages"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    _pages = new QWidget(_scroll);
    auto* pagesColumn = new QVBoxLayout(_pages);
    pagesColumn->setContentsMargins(16, 16, 16, 16);
    pagesColumn->setSpacing(12);
    pagesColumn->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _scroll->setWidget(_pages);
    _column->addWidget(_scroll, 1);

    _bar = new QWidget(this);
    _bar->setObjectName(QStringLiteral("pdfPreviewBar"));
    _bar->setAttribute(Qt::WA_StyledBackground);
    _column->addWidget(_bar);
    buildActions();

    if (_config.withdrawn) {
        _withdrawnConnection =
            connect(_config.withdrawn.data(), &ValueNotifierBase::changed, this, &PdfPreviewPage::revoke);
    }
    revoke();
    refreshPreview();
}

PdfPreviewPage::~PdfPreviewPage() {
    *_disposed = true;
}

void PdfPreviewPage::open(QWidget* context, PdfPreviewConfig config) {
    auto builder = [config](QWidget* parent) -> QWidget* {
        return new PdfPreviewPage(config, PdfPreviewServices::app(), parent);
    };
    openWorkspaceBusinessView(context, std::move(builder));
}

void PdfPreviewPage::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // At most 60 % of the window's width and 80 % of its height.
    if (QWidget* top = window(); top && top != this) {
        const QSize limit(int(top->width() * 0.6), int(top->height() * 0.8));
        setMaximumSize(limit);
        resize(limit);
    }
}

bool PdfPreviewPage::alive() const {
    const WorkspaceControlSourcePtr& source = _control->controlSource();
    return !source || source->alive();
}

PrintTemplateVo* PdfPreviewPage::currentTemplate() {
    for (PrintTemplateVo& t : _config.templates) {
        if (t.id == _currentTemplateId)
            return &t;
    }
    return _config.templates.isEmpty() ? nullptr : &_config.templates.first();
}

PdfPageFormat PdfPreviewPage::shownFormat() const {
    return _landscape ? _pageFormat.landscape() : _pageFormat.portrait();
}

QPushButton* PdfPreviewPage::actionButton(const QString& label) const {
    for (QPushButton* b : _bar->findChildren<QPushButton*>()) {
        if (b->property("actionLabel").toString() == label)
            return b;
    }
    return nullptr;
}

QString PdfPreviewPage::shownError() const {
    auto* error = _pages->findChild<QLabel*>(QStringLiteral("pdfPreviewError"));
    return error ? error->text() : QString();
}

void PdfPreviewPage::buildActions() {
    auto* row = new QHBoxLayout(_bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    QPushButton* print = pdfPreviewAction(pdfPreviewPrint, QStyle::SP_FileDialogDetailedView, _bar);
    QPushButton* share = pdfPreviewAction(pdfPreviewShare, QStyle::SP_ArrowUp, _bar);
    row->addWidget(print);
    row->addWidget(share);
    if (fileMode()) {
        connect(print, &QPushButton::clicked, this, [this] { startDetached(useFile(false)); });
        connect(share, &QPushButton::clicked, this, [this] { startDetached(useFile(true)); });
    } else {
        connect(print, &QPushButton::clicked, this, [this] { startDetached(printOrShareDocument(false)); });
        connect(share, &QPushButton::clicked, this, [this] { startDetached(printOrShareDocument(true)); });
        QPushButton* orientation = pdfPreviewAction(QString(), QStyle::SP_BrowserReload, _bar);
        orientation->setObjectName(QStringLiteral("pdfPreviewOrientation"));
        connect(orientation, &QPushButton::clicked, this, &PdfPreviewPage::flipOrientation);
        row->addWidget(orientation);

        _templateChoice = new WorkspaceComboBox(_bar);
        _templateChoice->setObjectName(QStringLiteral("pdfPreviewTemplate"));
        _templateChoice->setFixedWidth(160);
        _templateChoice->setPlaceholderText(QStringLiteral("选择模板"));
        connect(_templateChoice, &QComboBox::activated, this,
                [this](int index) { chooseTemplate(_templateChoice->itemData(index).toLongLong()); });
        row->addWidget(_templateChoice);

        _formatChoice = new QComboBox(_bar);
        _formatChoice->setObjectName(QStringLiteral("pdfPreviewFormat"));
        const auto formats = PrintPaperSettings::previewFormats();
        for (const auto& [label, format] : formats)
            _formatChoice->addItem(label);
        connect(_formatChoice, &QComboBox::activated, this, &PdfPreviewPage::chooseFormat);
        row->addWidget(_formatChoice);

        if (_services.canEditTemplates && _services.canEditTemplates()) {
            QPushButton* edit =
                pdfPreviewAction(QStringLiteral("编辑模板"), QStyle::SP_FileDialogContentsView, _bar);
            connect(edit, &QPushButton::clicked, this, [this] { startDetached(editTemplate()); });
            row->addWidget(edit);
        }
    }
    row->addStretch(1);
    QPushButton* close = pdfPreviewAction(QStringLiteral("关闭"), QStyle::SP_DialogCloseButton, _bar);
    connect(close, &QPushButton::clicked, this, [this] {
        if (_services.close)
            _services.close(this);
    });
    row->addWidget(close);
    refreshActions();
}

void PdfPreviewPage::refreshActions() {
    if (fileMode()) {
        actionButton(pdfPreviewPrint)->setEnabled(!_fileBusy);
        actionButton(pdfPreviewShare)->setEnabled(!_fileBusy);
        _message->setText(_fileMessage);
        _message->setVisible(!_fileMessage.isEmpty());
        return;
    }
    auto* orientation = _bar->findChild<QPushButton*>(QStringLiteral("pdfPreviewOrientation"));
    const QString label = _landscape ? QStringLiteral("纵向") : QStringLiteral("横向");
    orientation->setText(label);
    orientation->setProperty("actionLabel", label);
    _templateChoice->clear();
    for (const PrintTemplateVo& t : _config.templates) {
        const QString name = fontMetrics().elidedText(t.name, Qt::ElideRight, 130);
        _templateChoice->addItem(name, t.id);
    }
    _templateChoice->setCurrentIndex(_templateChoice->findData(_currentTemplateId));
    const PdfPageFormat portrait = _pageFormat.portrait();
    const auto formats = PrintPaperSettings::previewFormats();
    int shown = -1;
    for (int i = 0; i < formats.size(); ++i) {
        const PdfPageFormat f = formats[i].second.portrait();
        if (std::abs(f.width - portrait.width) < 0.01 && std::abs(f.height - portrait.height) < 0.01)
            shown = i;
    }
    _formatChoice->setCurrentIndex(shown);
}

void PdfPreviewPage::flipOrientation() {
    _landscape = !_landscape;
    ++_renderVersion;
    refreshActions();
    refreshPreview();
}

void PdfPreviewPage::chooseTemplate(qint64 id) {
    _currentTemplateId = id;
    ++_renderVersion;
    if (_services.preferences)
        _services.preferences->setInt(pdfPreviewLastTemplateKey(_kindCode), id);
    refreshActions();
    refreshPreview();
}

void PdfPreviewPage::chooseFormat(int index) {
    const auto formats = PrintPaperSettings::previewFormats();
    if (index < 0 || index >= formats.size())
        return;
    _pageFormat = formats[index].second;
    ++_renderVersion;
    refreshActions();
    refreshPreview();
}

void PdfPreviewPage::refreshPreview() {
    startDetached(showDocument());
}

QCoro::Task<> PdfPreviewPage::showDocument() {
    QPointer<PdfPreviewPage> self(this);
    const int shown = ++_shownVersion;
    QByteArray bytes;
    QString error;
    try {
        if (fileMode()) {
            auto read = readFile();
            bytes = co_await std::move(read);
        } else {
            auto render = generatePdf(shownFormat());
            bytes = co_await std::move(render);
        }
    } catch (...) {
        error = describeError(std::current_exception());
    }
    // Only the newest document is shown.
    if (!self || shown != _shownVersion)
        co_return;
    while (QLayoutItem* item = _pages->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _shownPages = 0;
    QPdfDocument document;
    QBuffer buffer(&bytes);
    if (error.isEmpty()) {
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
        if (document.status() != QPdfDocument::Status::Ready)
            error = QStringLiteral("PDF 无法显示");
    }
    if (!error.isEmpty()) {
        auto* label = new QLabel(error, _pages);
        label->setObjectName(QStringLiteral("pdfPreviewError"));
        label->setWordWrap(true);
        _pages->layout()->addWidget(label);
        co_return;
    }
    const int width = std::max(200, std::min(_scroll->viewport()->width() - 32, 900));
    for (int page = 0; page < document.pageCount(); ++page) {
        const QSizeF points = document.pagePointSize(page);
        const QSize size(width, int(width * points.height() / points.width()));
        auto* label = new QLabel(_pages);
        label->setObjectName(QStringLiteral("pdfPreviewPageImage"));
        label->setPixmap(QPixmap::fromImage(document.render(page, size)));
        label->setStyleSheet(QStringLiteral("background: white;"));
        _pages->layout()->addWidget(label);
        ++_shownPages;
    }
}

QCoro::Task<QByteArray> PdfPreviewPage::generatePdf(PdfPageFormat format) {
    QPointer<PdfPreviewPage> self(this);
    const int version = ++_renderVersion;
    const bool landscape = _landscape;
    const std::function<bool()> stillValid = _control->captureControlRequest();
    const PrintTemplateVo* current = currentTemplate();
    if (!current)
        throw StateError(QStringLiteral("没有打印模板"));
    const PrintTemplateVo printTemplate = *current;
    PdfPreviewServices services = _services;  // kept for the coroutine even if the page goes
    const PdfPreviewConfig config = _config;
    for (const QString& type : config.dictionaryTypes) {
        auto load = services.loadDictionary(type);
        co_await std::move(load);
    }
    std::optional<JsonObject> data = config.businessData;
    if (!data) {
        if (!config.dataUrl)
            throw StateError(QStringLiteral("businessData 和 dataUrl 都为空"));
        auto read = services.loadData(*config.dataUrl);
        data = co_await std::move(read);
        if (!data)
            throw StateError(QStringLiteral("无法从 dataUrl 加载数据"));
    }
    auto render = services.render(printTemplate, *data, landscape, format);
    QByteArray bytes = co_await std::move(render);
    const std::optional<PrintPaperSettings> paper = PrintPaperSettings::fromFormat(format, landscape);
    // Only a complete rendering that nothing overtook keeps its paper.
    if (self && stillValid() && version == _renderVersion && landscape == _landscape &&
        printTemplate.id == _currentTemplateId && paper && services.preferences)
        PrintPaperPreferences(*services.preferences).save(printTemplate.code, *paper);
    co_return bytes;
}

QCoro::Task<> PdfPreviewPage::printOrShareDocument(bool share) {
    QPointer<PdfPreviewPage> self(this);
    const QString name = _config.title.value_or(QStringLiteral("Document"));
    PdfPreviewServices services = _services;
    try {
        auto render = generatePdf(shownFormat());
        const QByteArray bytes = co_await std::move(render);
        if (!self)
            co_return;
        auto action = share ? services.share(this, bytes, name) : services.print(this, bytes, name);
        co_await std::move(action);
    } catch (...) {
        debugPrint((share ? pdfPreviewShare : pdfPreviewPrint) + QStringLiteral("失败：") +
                   describeError(std::current_exception()));
    }
}

QCoro::Task<> PdfPreviewPage::editTemplate() {
    if (!_services.canEditTemplates || !_services.canEditTemplates() || !_services.editTemplate)
        co_return;
    PrintTemplateVo* current = currentTemplate();
    if (!current)
        co_return;
    QPointer<PdfPreviewPage> self(this);
    PdfPreviewServices services = _services;
    const PrintTemplateVo edited = *current;
    std::optional<PdfTemplateEdit> edit;
    try {
        auto dialog = services.editTemplate(this, edited.jsonTemplate);
        edit = co_await std::move(dialog);
    } catch (const WorkspaceDialogUnavailable&) {
        co_return;  // the workspace cannot show the editor now
    }
    if (!edit)
        co_return;
    if (!edit->newName) {
        if (!self || !alive())
            co_return;
        PrintTemplateVo* target = nullptr;
        for (PrintTemplateVo& t : _config.templates) {
            if (t.id == edited.id)
                target = &t;
        }
        if (!target)
            co_return;
        target->jsonTemplate = edit->jsonTemplate;
        ++_renderVersion;
        refreshPreview();
        auto post = services.postJson(QStringLiteral("application/s/update_template_json.ajax"),
                                      target->toJson().toObject());
        const CommonMessage reply = co_await std::move(post);
        if (reply.success && services.successToast)
            services.successToast(reply.message);
        co_return;
    }
    // A copy is a new template: it is sent without id, so the server cannot take it for the
    // template it was copied from.
    JsonObject copy = edited.toJson().toObject();
    copy.remove(u"id");
    copy.insert(QStringLiteral("jsonTemplate"), JsonValue(edit->jsonTemplate));
    copy.insert(QStringLiteral("name"), JsonValue(*edit->newName));
    auto post = services.postJson(QStringLiteral("application/s/add_new_template.ajax"), copy);
    const CommonMessage reply = co_await std::move(post);
    if (!reply.success)
        co_return;
    if (services.successToast)
        services.successToast(reply.message);
    const std::optional<qint64> id = pdfPreviewResultId(reply);
    if (!self || !alive() || !id)
        co_return;
    copy.insert(QStringLiteral("id"), JsonValue(*id));
    _config.templates.append(PrintTemplateVo::fromJson(JsonValue(copy)));
    _currentTemplateId = *id;
    ++_renderVersion;
    refreshActions();
    refreshPreview();
}

QCoro::Task<QByteArray> PdfPreviewPage::readFile() {
    QPointer<ValueNotifier<bool>> withdrawn = _config.withdrawn;
    if (withdrawn && withdrawn->value())
        throw StateError(QStringLiteral("文件已不可用"));
    auto reader = _config.fileReader;
    auto read = reader();
    QByteArray bytes = co_await std::move(read);
    if (withdrawn && withdrawn->value())
        throw StateError(QStringLiteral("文件已不可用"));
    co_return bytes;
}

QCoro::Task<> PdfPreviewPage::useFile(bool share) {
    if (_fileBusy || (_config.withdrawn && _config.withdrawn->value()) || !_control->controlInteractive())
        co_return;
    QPointer<PdfPreviewPage> self(this);
    _fileBusy = true;
    _fileMessage.clear();
    refreshActions();
    const QString name = share ? pdfPreviewShare : pdfPreviewPrint;
    const QString title = _config.title.value_or(QString());
    const std::function<bool()> stillValid = _control->captureControlRequest();
    PdfPreviewServices services = _services;
    QString message;
    try {
        auto read = readFile();
        const QByteArray bytes = co_await std::move(read);
        if (self && stillValid()) {
            auto action = share ? services.share(this, bytes, title) : services.print(this, bytes, title);
            const bool done = co_await std::move(action);
            if (!done)
                message = name + QStringLiteral("未完成；原文件仍保留。");
        }
    } catch (...) {
        debugPrint(name + QStringLiteral("失败：") + describeError(std::current_exception()));
        message = name + QStringLiteral("未完成或结果未知；原文件仍保留。");
    }
    if (!self)
        co_return;
    _fileMessage = message;
    _fileBusy = false;
    refreshActions();
}

void PdfPreviewPage::revoke() {
    if (!_config.withdrawn || !_config.withdrawn->value() || _withdrawing)
        return;
    _withdrawing = true;
    QTimer::singleShot(0, this, [this] {
        if (_services.close)
            _services.close(this);
    });
}
