#pragma once

#include "components/desktop/excel/excel_file_dialogs.h"
#include "components/desktop/excel/excel_import_mapping.h"
#include "utils/print/excel_detail_vo.h"
#include "utils/print/xlsx_reader.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

class AppClock;
class AppTimer;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class VMComboBox;

// Step 1: choose an .xlsx file and one of its sheets. The file is read and decoded off the
// UI thread, within the reader's size limits.
class ExcelImportPickFile : public QWidget {
    Q_OBJECT
public:
    ExcelImportPickFile(ExcelFileDialogs dialogs,
                        std::function<void(std::shared_ptr<const XlsxSheet>)> onSheet,
                        QWidget* parent = nullptr);

    QCoro::Task<> pickFile();
    bool picking() const { return _picking; }
    const std::shared_ptr<const XlsxBook>& workbook() const { return _book; }
    const QString& selectedSheet() const { return _selected; }
    void selectSheet(const QString& name);
    QPushButton* chooseBox() const { return _box; }
    QPushButton* nextButton() const { return _next; }
    VMComboBox* sheetBox() const { return _sheets; }

private:
    void refresh();

    ExcelFileDialogs _dialogs;
    std::function<void(std::shared_ptr<const XlsxSheet>)> _onSheet;
    std::shared_ptr<const XlsxBook> _book;
    QString _selected;
    QString _fileName;
    bool _picking = false;
    QPushButton* _box;
    VMComboBox* _sheets;
    QPushButton* _next;
};

// Step 2: map the sheet's header cells onto the configuration's target columns.
class ExcelImportColumnMapping : public QWidget {
    Q_OBJECT
public:
    ExcelImportColumnMapping(qint64 configId, std::function<void(ExcelImportRows, ExcelDetailVo)> onNext,
                             std::function<void(int)> goToStep, QWidget* parent = nullptr);

    // A new sheet: its header is read and the configuration loaded again (older replies drop).
    void setSheet(std::shared_ptr<const XlsxSheet> sheet);
    const QList<int>& indices() const { return _indices; }
    void setIndex(int target, int sheetColumn);
    const std::optional<ExcelDetailVo>& config() const { return _config; }
    const QList<ExcelSheetColumn>& sheetColumns() const { return _columns; }
    QPushButton* nextButton() const { return _next; }
    QList<VMComboBox*> columnBoxes() const { return _boxes; }

private:
    QCoro::Task<> initExcelConfig(quint64 generation);
    void rebuildTable();

    qint64 _configId;
    std::function<void(ExcelImportRows, ExcelDetailVo)> _onNext;
    std::function<void(int)> _goToStep;
    std::shared_ptr<const XlsxSheet> _sheet;
    QList<ExcelSheetColumn> _columns;
    QList<int> _indices;
    std::optional<ExcelDetailVo> _config;
    quint64 _generation = 0;
    QGridLayout* _grid;
    QList<VMComboBox*> _boxes;
    QList<QWidget*> _cells;
    QPushButton* _next;
};

// The outcome the server reports for an import.
struct ImportResult {
    QStringList errorMessages;
    QList<qint64> results;  // rows read, rejected, imported
    bool finish = false;
};

// Step 3: posts the rows to the configuration's import address and follows the server's
// progress once a second until it reports the import finished.
class ExcelImportConsole : public QWidget {
    Q_OBJECT
public:
    ExcelImportConsole(ExcelDetailVo config, QList<JsonObject> rows, std::function<void(int)> goToStep,
                       qint64 configId, AppClock& clock, QWidget* parent = nullptr);
    ~ExcelImportConsole() override;

    void setRows(QList<JsonObject> rows) { _rows = std::move(rows); }
    void beginImport();
    void stopPolling();
    bool polling() const { return static_cast<bool>(_timer) || _statusInFlight; }
    bool importing() const { return _importing; }
    const ImportResult& result() const { return _result; }
    QPushButton* retryButton() const { return _retry; }
    QLabel* valueLabel(int card) const { return _values.value(card); }
    QWidget* messageList() const { return _messages; }

private:
    QCoro::Task<> sendImport(quint64 run);
    void scheduleTick(quint64 run);
    QCoro::Task<> tick(quint64 run);
    void refresh();
    bool alive() const;

    ExcelDetailVo _config;
    QString _url;
    QList<JsonObject> _rows;
    std::function<void(int)> _goToStep;
    qint64 _configId;
    AppClock& _clock;
    ImportResult _result;
    bool _importing = false;
    bool _importAnswered = false;
    bool _statusInFlight = false;
    quint64 _run = 0;
    std::unique_ptr<AppTimer> _timer;
    QList<QLabel*> _values;
    QLabel* _progressRing;
    QWidget* _messages;
    QPushButton* _retry;
};

// The import wizard: "文件选取", "栏位指定", "开始导入".
class ExcelImporter : public QWidget {
    Q_OBJECT
public:
    ExcelImporter(qint64 configId, AppClock& clock, ExcelFileDialogs dialogs = ExcelFileDialogs::platform(),
                  QWidget* parent = nullptr);

    int currentStep() const { return _step; }
    void goToStep(int step);
    bool stepPresent(int step) const;
    ExcelImportPickFile* pickFile() const { return _pick; }
    ExcelImportColumnMapping* mapping() const { return _mapping; }
    ExcelImportConsole* console() const { return _console; }
    QList<QPushButton*> stepMarkers() const { return _markers; }

private:
    void refreshMarkers();

    qint64 _configId;
    AppClock& _clock;
    int _step = 0;
    QList<QPushButton*> _markers;
    QStackedWidget* _stack;
    ExcelImportPickFile* _pick;
    ExcelImportColumnMapping* _mapping = nullptr;
    ExcelImportConsole* _console = nullptr;
};
