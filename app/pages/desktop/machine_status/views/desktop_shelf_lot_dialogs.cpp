#include "pages/desktop/machine_status/views/desktop_shelf_lot_dialogs.h"
#include "pages/desktop/machine_status/views/machine_status_dialog_surface.h"

#include "components/common/machine_status/shelf_detail_rules.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/biz_tag_vo.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

DesktopShelfDetailDialog::DesktopShelfDetailDialog(const ShelfVo& shelf, QSet<QString> matchedTagKeys,
                                                   ShelfTagLotMenuActions actions, ShelfDetailLookups lookups,
                                                   int maxHeight, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("machineStatusShelfDetailDialog"));
    setMachineStatusDialogSurface(this);
    setMaximumSize(1040, maxHeight);
    auto* column = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("库位详情");
    title.onClose = [this] { completeWorkspaceControl(this); };
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    _flyout = new DesktopShelfDetailFlyout(shelf, std::move(matchedTagKeys), std::move(actions),
                                           std::move(lookups), this);
    column->addWidget(_flyout, 1);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("machineStatusShelfDetailClose"));
    close->setStyleSheet(
        QStringLiteral("QPushButton{background:#3780F4;color:white;padding:5px 18px;"
                       "border:none;border-radius:4px;}"));
    connect(close, &QPushButton::clicked, this, [this] { completeWorkspaceControl(this); });
    footer->addWidget(close);
    column->addLayout(footer);
}

DesktopTagQuantityChooser::DesktopTagQuantityChooser(
    const std::vector<BizTagVo>& tags, std::function<QWidget*(const BizTagVo&, QWidget*)> quantityView,
    QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("machineStatusTagQuantityChooser"));
    setMachineStatusDialogSurface(this);
    setMinimumWidth(360);
    setMaximumWidth(480);
    auto* column = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("选择要更改数量的标签");
    title.onClose = [this] { completeWorkspaceControl(this); };
    auto* heading = new CommonDialogTitle(std::move(title), this);
    // The dialog box sizes itself by the hint, which a minimum width of the box does not raise.
    heading->setMinimumWidth(360 - column->contentsMargins().left() - column->contentsMargins().right());
    column->addWidget(heading);
    auto* list = new QVBoxLayout;
    list->setSpacing(6);
    for (std::size_t n = 0; n < tags.size(); ++n) {
        auto* choice = new QPushButton(this);
        choice->setObjectName(QStringLiteral("machineStatusTagQuantityChoice") + QString::number(n));
        choice->setMinimumHeight(36);
        auto* row = new QHBoxLayout(choice);
        row->setContentsMargins(12, 4, 12, 4);
        auto* number = new QLabel(ShelfDetailTexts::chooserTagNumber(tags[n]), choice);
        number->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(number, 1);
        if (quantityView) {
            QWidget* quantity = quantityView(tags[n], choice);
            quantity->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(quantity);
        }
        connect(choice, &QPushButton::clicked, this,
                [this, n] { completeWorkspaceControl(this, QVariant(qlonglong(n))); });
        list->addWidget(choice);
    }
    column->addLayout(list);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("machineStatusTagQuantityCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { completeWorkspaceControl(this); });
    footer->addWidget(cancel);
    column->addLayout(footer);
}

QWidget* buildShelfTagMoveConfirmDialog(const QString& text, QWidget* parent) {
    auto* dialog = new QWidget(parent);
    dialog->setObjectName(QStringLiteral("machineStatusShelfTagMoveConfirm"));
    setMachineStatusDialogSurface(dialog);
    dialog->setMaximumWidth(368);
    auto* column = new QVBoxLayout(dialog);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("确认更改库位");
    title.onClose = [dialog] { completeWorkspaceControl(dialog, false); };
    column->addWidget(new CommonDialogTitle(std::move(title), dialog));
    auto* label = new QLabel(text, dialog);
    label->setObjectName(QStringLiteral("machineStatusShelfTagMoveText"));
    label->setWordWrap(true);
    column->addWidget(label);
    CommonDialogButton::Config buttons;
    buttons.onCancel = [dialog] { completeWorkspaceControl(dialog, false); };
    buttons.submitText = QStringLiteral("确定");
    buttons.onSubmit = [dialog] { completeWorkspaceControl(dialog, true); };
    column->addWidget(new CommonDialogButton(std::move(buttons), dialog));
    return dialog;
}

QWidget* embedDialogInWorkspace(QDialog* dialog, std::function<QVariant()> result, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(dialog->objectName() + QStringLiteral("Box"));
    setMachineStatusDialogSurface(box);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    dialog->setParent(box, Qt::Widget);
    layout->addWidget(dialog);
    QPointer<QWidget> guard(box);
    QObject::connect(dialog, &QDialog::finished, box, [guard, result = std::move(result)](int code) {
        if (guard)
            completeWorkspaceControl(guard, code == QDialog::Accepted ? result() : QVariant());
    });
    return box;
}
