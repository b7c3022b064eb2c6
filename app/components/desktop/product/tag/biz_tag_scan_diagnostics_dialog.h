#pragma once

#include <QCoroTask>
#include <QDialog>

class BizTagScanDiagnostics;
class QLabel;
class QPlainTextEdit;
class VMSwitch;

// The card-reading diagnostics of one workstation: the in-memory scan log switched on and
// off, shown, marked for a field test and copied with the environment, and the raw-input
// reading path switched on and off (remembered in the preferences).
class BizTagScanDiagnosticsDialog : public QDialog {
    Q_OBJECT
public:
    static inline const char* const preferenceKey = "biz_tag_windows_text_input_enabled";

    explicit BizTagScanDiagnosticsDialog(BizTagScanDiagnostics& diagnostics, QWidget* parent = nullptr);
    ~BizTagScanDiagnosticsDialog() override;

    void setEnabled(bool enabled);
    void setWindowsRawInputEnabled(bool enabled);
    void startTest();
    void clearLog();
    void copyAll();
    void redraw();
    // The export with the environment lines, as "复制全部" puts it on the clipboard.
    QString exportText() const;

    QPlainTextEdit* logView() const { return _log; }
    QLabel* countLabel() const { return _count; }
    QLabel* statusLabel() const { return _status; }

private:
    BizTagScanDiagnostics& _diagnostics;
    int _listener = -1;
    VMSwitch* _logging = nullptr;
    VMSwitch* _rawInput = nullptr;
    QLabel* _count = nullptr;
    QLabel* _status = nullptr;
    QPlainTextEdit* _log = nullptr;
};

// Hands the stored raw-input switch to the scan log, then shows the dialog over `context`
// and completes when it closes.
QCoro::Task<> showBizTagScanDiagnosticsDialog(QWidget* context, BizTagScanDiagnostics& diagnostics);
