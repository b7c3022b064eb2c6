#pragma once

#include "components/desktop/product/tag/tag_label_print_service.h"

#include <QCoroTask>
#include <QDialog>
#include <optional>
#include <vector>

class QComboBox;
class QPushButton;

// "选择标签打印机": the printers by name, the default one (else the first) preselected.
class TagLabelPrinterDialog : public QDialog {
    Q_OBJECT
public:
    TagLabelPrinterDialog(std::vector<TagLabelPrinter> printers, QWidget* parent = nullptr);

    // The printer whose url is selected; none before "确定".
    std::optional<TagLabelPrinter> chosen() const { return _chosen; }
    QComboBox* printerBox() const { return _box; }
    QPushButton* confirmButton() const { return _confirm; }

private:
    std::vector<TagLabelPrinter> _printers;
    std::optional<TagLabelPrinter> _chosen;
    QComboBox* _box = nullptr;
    QPushButton* _confirm = nullptr;
};

// Shows the dialog over `context` and answers the chosen printer; none when closed.
QCoro::Task<std::optional<TagLabelPrinter>> chooseTagLabelPrinter(std::vector<TagLabelPrinter> printers,
                                                                  QWidget* context);
