#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "model/sys/common_message.h"
#include "utils/print/print_template_vo.h"
#include "utils/template/template_value.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class AppPreferences;
class JsonObject;
class NodeVo;
class QWidget;
struct PdfPageFormat;

// A printer as the printing service lists it.
struct TagLabelPrinter {
    QString url;
    QString name;
    bool isDefault = false;
    bool available = true;
    friend bool operator==(const TagLabelPrinter&, const TagLabelPrinter&) = default;
};

// The device's printing: what it can do, its printers, and the two ways to print a PDF.
class TagLabelPrinting {
public:
    struct Capabilities {
        bool directPrint = false;
        bool listPrinters = false;
        bool print = false;
    };
    virtual ~TagLabelPrinting() = default;
    virtual Capabilities capabilities() const = 0;
    virtual std::vector<TagLabelPrinter> printers() = 0;
    virtual QCoro::Task<bool> printDirect(TagLabelPrinter printer, QString jobName, PdfPageFormat format,
                                          QByteArray pdf) = 0;
    virtual QCoro::Task<bool> printWithDialog(QString jobName, PdfPageFormat format, QByteArray pdf,
                                              QWidget* context) = 0;
};

// A printing stand-in that keeps every job (and writes it as a PDF into `folder` when
// one is given): for tests and for the demo run.
class RecordingTagLabelPrinting : public TagLabelPrinting {
public:
    struct Job {
        QString printerUrl;  // empty for the print dialog
        QString jobName;
        QByteArray pdf;
    };
    Capabilities caps{true, true, true};
    std::vector<TagLabelPrinter> printerList;
    std::vector<Job> jobs;
    QString folder;
    bool answer = true;

    Capabilities capabilities() const override { return caps; }
    std::vector<TagLabelPrinter> printers() override { return printerList; }
    QCoro::Task<bool> printDirect(TagLabelPrinter printer, QString jobName, PdfPageFormat format,
                                  QByteArray pdf) override;
    QCoro::Task<bool> printWithDialog(QString jobName, PdfPageFormat format, QByteArray pdf,
                                      QWidget* context) override;

private:
    void keep(const QString& printerUrl, const QString& jobName, const QByteArray& pdf);
};

// Prints one label per production tag on the label printer, and keeps the label template
// (the user's own, else one saved while the app runs, else the built-in 70 x 40 mm one)
// and the chosen printer.
class TagLabelPrintService {
public:
    static inline const QString templateCode = QStringLiteral("tag_label");
    static inline const QString printerPreferenceKey = QStringLiteral("tag_label_printer_url");
    static inline const QString jobName = QStringLiteral("标签打印");

    struct Dependencies {
        TagLabelPrinting* printing = nullptr;
        AppPreferences* preferences = nullptr;
        // The first of the user's "tag_label" templates, editable in place; null when none.
        std::function<JsonObject*()> userTemplate;
        // The printer dialog: one of `printers`, or none when closed without a choice.
        std::function<QCoro::Task<std::optional<TagLabelPrinter>>(std::vector<TagLabelPrinter> printers,
                                                                  QWidget* context)>
            choosePrinter;
        std::function<QString(const std::optional<Decimal>& number, const std::optional<QString>& unitId)>
            numberAndUnit;
        // The stock path of an item node.
        std::function<QCoro::Task<std::vector<std::shared_ptr<NodeVo>>>(QString itemId, QString nodeId)>
            loadStockPath;
        std::function<QCoro::Task<CommonMessage>(QString path, JsonObject body)> post;
        std::function<void(const QString& text, bool error)> notice;
        // Renders the labels; the document engine when not given.
        std::function<QCoro::Task<QByteArray>(PrintTemplateVo printTemplate, TemplateList labels)> render;
        // Shows the template editor the builder makes over `context`; a workspace business
        // dialog when not given.
        std::function<void(QWidget* context, std::function<QWidget*(QWidget* parent)> builder)> showEditor;
    };

    explicit TagLabelPrintService(Dependencies dependencies);

    static PrintTemplateVo fallbackTemplate();
    PrintTemplateVo sessionFallbackTemplate() const;
    PrintTemplateVo activeTemplate() const;
    // "12个": the number to one decimal and the unit's name; the plain number without a unit.
    QString quantityText(const BizTagVo& tag) const;

    QCoro::Task<bool> printTags(QWidget* context, BizTagList tags);
    QCoro::Task<std::optional<TagLabelPrinter>> resolvePrinter(QWidget* context);
    QCoro::Task<> selectPrinter(QWidget* context);
    // Opens the JSON editor on the active template: "确认保存" runs saveTemplate, "另存为..."
    // saveTemplateAs. The service must outlive the editor.
    void editTemplate(QWidget* context);
    // The JSON editor's two actions on the active template.
    QCoro::Task<bool> saveTemplate(QString jsonText);
    QCoro::Task<bool> saveTemplateAs(QString name, QString jsonText);

private:
    QCoro::Task<bool> createTemplate(QString name, QString jsonText);
    QCoro::Task<TemplateValue> buildTagData(
        BizTagVo tag, std::shared_ptr<std::map<QString, std::shared_ptr<NodeVo>>> cache);
    void showMessage(const CommonMessage& reply);
    static QCoro::Task<> discardBool(QCoro::Task<bool> task);

    Dependencies _deps;
    std::optional<PrintTemplateVo> _sessionTemplate;
};
