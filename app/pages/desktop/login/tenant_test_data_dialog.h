#pragma once

#include "dao/rebuild_http.h"
#include "model/sys/tenant_vo.h"
#include "services/tenant_test_data/rebuild_registry.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

class DesktopTenantTestDataController;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class CommonDialogTitle;

// How the dialog reads a template folder and asks for one.
struct DesktopTenantTestDataDialogOptions {
    std::function<QCoro::Task<std::shared_ptr<RebuildRegistry>>(QString path)> loadRegistry;
    // The platform's folder picker; an empty answer means cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start)> pickDirectory;
};

// Names the target enterprise and what goes and stays, asks for an explicit confirmation,
// runs the clear or rebuild through the controller and shows its progress and outcome.
class DesktopTenantTestDataDialog : public QDialog {
    Q_OBJECT
public:
    using Options = DesktopTenantTestDataDialogOptions;

    DesktopTenantTestDataDialog(TenantVo tenant, std::shared_ptr<DesktopTenantTestDataController> controller,
                                bool rebuild, Options options, QWidget* parent = nullptr);
    ~DesktopTenantTestDataDialog() override;

    bool closable() const;
    // The labels of the dialog's phases, outcomes, stage names and stage states.
    static QString phaseLabel(const QString& phase);
    static QString outcomeLabel(const QString& outcome);
    static QString stageList(const JsonObject& stages);

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void confirm();
    void newRound();
    QCoro::Task<> loadDirectory(bool browse);
    QLabel* addLabel(const QString& objectName, bool bold = false);

    TenantVo _tenant;
    std::shared_ptr<DesktopTenantTestDataController> _controller;
    bool _rebuild;
    Options _options;
    TenantTestDataClearMode _clearMode = TenantTestDataClearMode::business;
    std::optional<RebuildManifest> _manifest;
    bool _confirmed = false;
    bool _loadingDirectory = false;
    std::optional<QString> _directoryMessage;

    QVBoxLayout* _body = nullptr;
    CommonDialogTitle* _title = nullptr;
    QLineEdit* _directoryText = nullptr;
    QPushButton* _pick = nullptr;
    QPushButton* _load = nullptr;
    QProgressBar* _directoryBar = nullptr;
    QLabel* _directoryMessageLabel = nullptr;
    QLabel* _templateName = nullptr;
    QLabel* _templateDescription = nullptr;
    QLabel* _sceneTime = nullptr;
    QRadioButton* _business = nullptr;
    QRadioButton* _all = nullptr;
    QLabel* _scope = nullptr;
    QLabel* _progress = nullptr;
    QProgressBar* _runBar = nullptr;
    QLabel* _headline = nullptr;
    QLabel* _round = nullptr;
    QLabel* _reportLine = nullptr;
    QLabel* _clearLine = nullptr;
    QLabel* _reportClearLine = nullptr;
    QLabel* _errorLine = nullptr;
    QLabel* _refreshing = nullptr;
    QLabel* _refreshLine = nullptr;
    QPushButton* _cancel = nullptr;
    QPushButton* _confirm = nullptr;
    QPushButton* _again = nullptr;
};

// The small menu on an enterprise card whose record allows it: "清空数据" and "测试数据重建".
class DesktopTenantTestDataActions : public QToolButton {
    Q_OBJECT
public:
    DesktopTenantTestDataActions(TenantVo tenant, std::shared_ptr<DesktopTenantTestDataController> controller,
                                 DesktopTenantTestDataDialog::Options options, QWidget* parent = nullptr);
    // None when the enterprise's clearAllow is not "Y".
    static DesktopTenantTestDataActions* create(const TenantVo& tenant,
                                                std::shared_ptr<DesktopTenantTestDataController> controller,
                                                DesktopTenantTestDataDialog::Options options, QWidget* parent);
    // Opens the dialog (the scene time becomes now when idle); answers it.
    DesktopTenantTestDataDialog* open(bool rebuild);

private:
    TenantVo _tenant;
    std::shared_ptr<DesktopTenantTestDataController> _controller;
    DesktopTenantTestDataDialog::Options _options;
};
