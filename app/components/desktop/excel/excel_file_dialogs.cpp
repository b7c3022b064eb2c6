#include "components/desktop/excel/excel_file_dialogs.h"

#include <QCoroSignal>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>

namespace {

QCoro::Task<std::optional<QString>> excelFileDialogRun(QFileDialog* dialog) {
    QPointer<QFileDialog> guard(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const auto result = co_await qCoro(dialog, &QFileDialog::finished);
    if (!guard || result != QDialog::Accepted || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return guard->selectedFiles().first();
}

}  // namespace

ExcelFileDialogs ExcelFileDialogs::platform() {
    ExcelFileDialogs d;
    d.chooseSavePath = [](QWidget* parent, QString title,
                          QString proposedName) -> QCoro::Task<std::optional<QString>> {
        auto* dialog = new QFileDialog(parent, title, proposedName, QStringLiteral("Excel (*.xlsx)"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setDefaultSuffix(QStringLiteral("xlsx"));
        co_return co_await excelFileDialogRun(dialog);
    };
    d.chooseOpenPath = [](QWidget* parent) -> QCoro::Task<std::optional<QString>> {
        auto* dialog = new QFileDialog(parent, QString(), QString(), QStringLiteral("Excel (*.xlsx *.xls)"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        co_return co_await excelFileDialogRun(dialog);
    };
    return d;
}
