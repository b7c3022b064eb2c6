#pragma once

#include "components/desktop/excel/excel_file_dialogs.h"
#include "utils/print/excel_detail_vo.h"
#include "utils/print/standard_excel_export.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class AsyncFilledButton;
class JsonObject;
class QPushButton;
class SearchDataHolder;

// Writes every record of a list page's current search to an .xlsx file: loads the export
// configuration, pages through the list 5000 records at a time on a copy of the search,
// builds the workbook off the UI thread, asks where to save it and writes it.
class ExcelExportDialog : public QWidget {
    Q_OBJECT
public:
    ExcelExportDialog(qint64 configId, qint64 rowCount, QString listUrl,
                      std::shared_ptr<SearchDataHolder> holder, ExcelRowTransformer rowHook = {},
                      ExcelFileDialogs dialogs = ExcelFileDialogs::platform(), QWidget* parent = nullptr);

    const std::optional<ExcelDetailVo>& excelDetailVo() const { return _excelDetailVo; }
    QCoro::Task<> exportToFile();
    // The workbook of the whole search, each page written while the next one loads; none
    // when the search found nothing. Throws when a page fails, when the list ends short of
    // the total it announced, or StateError "Excel encoding failed".
    QCoro::Task<std::optional<QByteArray>> fetchAllPageData();

    // Export rows of list records; with `fields`, only those top-level fields are kept.
    static TemplateList exportRows(std::vector<JsonObject> records, const QSet<QString>* fields);

    AsyncFilledButton* exportButton() const { return _export; }
    QPushButton* cancelButton() const { return _cancel; }

private:
    QCoro::Task<> initExcelConfig();
    bool alive() const;

    qint64 _configId;
    QString _listUrl;
    std::shared_ptr<SearchDataHolder> _holder;
    ExcelRowTransformer _rowHook;
    ExcelFileDialogs _dialogs;
    std::optional<ExcelDetailVo> _excelDetailVo;
    AsyncFilledButton* _export;
    QPushButton* _cancel;
};
