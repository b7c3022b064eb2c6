#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The building blocks of the customer finance detail panels.

// The panel's header bar: title, a progress ring while busy, and the actions of the
// viewing and editing states. Every button is disabled while busy.
struct DetailPanelHeaderConfig {
    QString title;
    bool editing = false;
    bool busy = false;
    bool canEdit = false;
    bool canCancel = false;
    std::function<void()> onEdit;
    std::function<void()> onCancelEdit;
    std::function<void()> onSave;
    std::function<void()> onRequestCancel;
    std::function<void()> onPrint;  // no print button without it
};
QWidget* buildDetailPanelHeader(const DetailPanelHeaderConfig& config, QWidget* parent);

// A bold title, an optional action at its right and the content below, in a framed box.
QWidget* buildDetailSection(const QString& title, QWidget* content, QWidget* parent,
                            QWidget* action = nullptr);
// A small grey label over a value or an input.
QWidget* buildDetailField(const QString& label, QWidget* value, QWidget* parent);
// A small grey label over a figure 130 wide; an emphasised figure is bold and amber.
QWidget* buildDetailMeta(const QString& label, const QString& figure, bool emphasised, QWidget* parent);
// A read-only text in a framed box 32 high; "-" when empty.
QLabel* buildReadonlyDetailValue(const QString& text, QWidget* parent);
// The warning strip that confirms a cancellation: "返回" and "确认撤销", both off while busy.
QWidget* buildInlineCancelConfirmationStrip(const QString& text, bool busy, std::function<void()> onBack,
                                            std::function<void()> onConfirm, QWidget* parent);
// A message in red across the panel's width.
QLabel* buildInlineValidationMessage(const QString& text, QWidget* parent);
