#pragma once

#include "model/sys/common_message.h"
#include "utils/json_value.h"
#include "utils/print/pdf_page_format.h"
#include "utils/print/print_template_vo.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class AppPreferences;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class WorkspaceControlState;
template <class T>
class ValueNotifier;

// What the template editor gave back: the edited layout, or a copy under a new name.
struct PdfTemplateEdit {
    QString jsonTemplate;
    std::optional<QString> newName;  // set: save as a new template
};

// What the print preview reaches outside itself; the app's are made by `app()`.
struct PdfPreviewServices {
    // Makes sure a server dictionary is loaded (fails when it cannot be).
    std::function<QCoro::Task<>(QString type)> loadDictionary;
    // The data map at a server path; none when the read gave nothing.
    std::function<QCoro::Task<std::optional<JsonObject>>(QString path)> loadData;
    // The PDF of a template filled with the data.
    std::function<QCoro::Task<QByteArray>(PrintTemplateVo, JsonObject data, bool landscape, PdfPageFormat)>
        render;
    // The preferences store of the last template and paper per document kind.
    AppPreferences* preferences = nullptr;
    // Whether the user may edit templates (the right "application_s").
    std::function<bool()> canEditTemplates;
    // Opens the template editor over `context`; none when it was closed without saving.
    // Fails with WorkspaceDialogUnavailable when the workspace cannot show it.
    std::function<QCoro::Task<std::optional<PdfTemplateEdit>>(QWidget* context, QString json)> editTemplate;
    // POSTs a map as JSON and gives the reply envelope.
    std::function<QCoro::Task<CommonMessage>(QString path, JsonObject map)> postJson;
    std::function<void(const QString&)> successToast;
    // The platform's print dialog and share function; each gives whether it completed.
    std::function<QCoro::Task<bool>(QWidget* context, QByteArray pdf, QString jobName)> print;
    std::function<QCoro::Task<bool>(QWidget* context, QByteArray pdf, QString fileName)> share;
    // Closes the dialog the page is in.
    std::function<void(QWidget* page)> close;

    static PdfPreviewServices app();
};

// What the caller hands the preview. Template mode: `templates` (at least one) with the data
// or a path to read it from. File mode: `fileReader` (and the withdrawn flag).
struct PdfPreviewConfig {
    QStringList dictionaryTypes;
    QList<PrintTemplateVo> templates;
    std::optional<JsonObject> businessData;
    std::optional<QString> dataUrl;
    std::optional<QString> title;
    std::function<QCoro::Task<QByteArray>()> fileReader;
    QPointer<ValueNotifier<bool>> withdrawn;
};

// The dialog in which documents are looked at, printed and shared. In template mode it
// renders the chosen template with the data and remembers template, paper and orientation
// per document kind; in file mode it shows a finished PDF and closes when it is withdrawn.
class PdfPreviewPage : public QFrame {
    Q_OBJECT
public:
    PdfPreviewPage(PdfPreviewConfig config, PdfPreviewServices services, QWidget* parent = nullptr);
    ~PdfPreviewPage() override;

    // Opens the preview as a dialog over `context` (inside its workspace when it has one).
    static void open(QWidget* context, PdfPreviewConfig config);

    bool fileMode() const { return bool(_config.fileReader); }
    bool landscape() const { return _landscape; }
    PdfPageFormat pageFormat() const { return _pageFormat; }
    qint64 currentTemplateId() const { return _currentTemplateId; }
    const QList<PrintTemplateVo>& templates() const { return _config.templates; }
    int renderVersion() const { return _renderVersion; }
    bool fileBusy() const { return _fileBusy; }
    QString fileMessage() const { return _fileMessage; }
    // The pages shown, or the failure shown in their place.
    int shownPageCount() const { return _shownPages; }
    QString shownError() const;

    QPushButton* actionButton(const QString& label) const;
    QComboBox* templateChoice() const { return _templateChoice; }
    QComboBox* formatChoice() const { return _formatChoice; }

    // The actions of the bar.
    void flipOrientation();
    void chooseTemplate(qint64 id);
    void chooseFormat(int index);
    QCoro::Task<> editTemplate();
    QCoro::Task<> useFile(bool share);
    QCoro::Task<> printOrShareDocument(bool share);
    // Renders the document for the page format shown (the preview's build callback).
    QCoro::Task<QByteArray> generatePdf(PdfPageFormat format);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildActions();
    void refreshActions();
    void refreshPreview();
    QCoro::Task<> showDocument();
    QCoro::Task<QByteArray> readFile();
    void revoke();
    PdfPageFormat shownFormat() const;
    PrintTemplateVo* currentTemplate();
    bool alive() const;

    PdfPreviewConfig _config;
    PdfPreviewServices _services;
    WorkspaceControlState* _control;
    bool _landscape = false;
    PdfPageFormat _pageFormat;
    qint64 _currentTemplateId = 0;
    QString _kindCode;
    int _renderVersion = 0;
    int _shownVersion = 0;
    bool _fileBusy = false;
    bool _withdrawing = false;
    QString _fileMessage;
    std::shared_ptr<bool> _disposed = std::make_shared<bool>(false);

    QVBoxLayout* _column;
    QWidget* _bar;
    QLabel* _message;
    QScrollArea* _scroll;
    QWidget* _pages;
    QComboBox* _templateChoice = nullptr;
    QComboBox* _formatChoice = nullptr;
    int _shownPages = 0;
    QMetaObject::Connection _withdrawnConnection;
};
