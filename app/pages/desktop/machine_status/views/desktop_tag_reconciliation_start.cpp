#include "pages/desktop/machine_status/views/desktop_tag_reconciliation_start.h"

#include "components/common/machine_status/tag_reconciliation_presentation.h"
#include "components/desktop/basic/select_local.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "pages/desktop/machine_status/views/machine_status_dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

DesktopTagReconciliationStartDialog::DesktopTagReconciliationStartDialog(
    std::vector<BasicLocalVoPtr> candidates, QStringList selection, LocalBLoC* dictionary, AppClock& clock,
    QWidget* parent)
    : QWidget(parent), _selection(std::move(selection)) {
    setObjectName(QStringLiteral("tag-reconciliation-start-dialog"));
    setMachineStatusDialogSurface(this);
    setMaximumWidth(820);
    auto* column = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("开始标签核对");
    title.onClose = [this] { completeWorkspaceControl(this, false); };
    column->addWidget(new CommonDialogTitle(std::move(title), this));
    auto* content = new QWidget(this);
    content->setFixedWidth(760);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    auto* hint =
        new QLabel(QStringLiteral("选择本次参与核对的辖区。核对期间厂区画布将暂停自动刷新。"), content);
    hint->setWordWrap(true);
    body->addWidget(hint);
    SelectLocalConfig picker;
    picker.localBLoC = dictionary;
    picker.items = QList<BasicLocalVoPtr>(candidates.begin(), candidates.end());
    picker.values = _selection;
    picker.maxTags = 5;
    picker.isRequired = false;
    picker.onMultiChanged = [this](const QList<BasicLocalVoPtr>& chosen) {
        QStringList ids;
        for (const BasicLocalVoPtr& area : chosen) {
            if (area && area->id)
                ids.append(*area->id);
        }
        setSelection(std::move(ids));
    };
    _picker = new SelectLocal(std::move(picker), clock, content);
    _picker->setObjectName(QStringLiteral("tag-reconciliation-area-picker"));
    body->addWidget(_picker);
    column->addWidget(content);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("tag-reconciliation-start-cancel"));
    connect(_cancel, &QPushButton::clicked, this, [this] { completeWorkspaceControl(this, false); });
    _start = new QPushButton(QStringLiteral("开始核对"), this);
    _start->setObjectName(QStringLiteral("tag-reconciliation-start-confirm"));
    _start->setStyleSheet(
        QStringLiteral("QPushButton{background:#3780F4;color:white;padding:5px 18px;border:none;"
                       "border-radius:4px;}QPushButton:disabled{background:#C9CDD4;}"));
    connect(_start, &QPushButton::clicked, this, [this] {
        if (!_selection.isEmpty())
            completeWorkspaceControl(this, QVariant(_selection));
    });
    footer->addWidget(_cancel);
    footer->addWidget(_start);
    column->addLayout(footer);
    _start->setEnabled(!_selection.isEmpty());
}

void DesktopTagReconciliationStartDialog::setSelection(QStringList ids) {
    _selection = std::move(ids);
    _start->setEnabled(!_selection.isEmpty());
}

DesktopTagReconciliationTaskStatus::DesktopTagReconciliationTaskStatus(std::function<void()> retry,
                                                                       QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("tag-reconciliation-task-status"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("tag-reconciliation-task-status-text"));
    row->addWidget(_text, 1);
    _retry = new QPushButton(QStringLiteral("重试"), this);
    _retry->setObjectName(QStringLiteral("tag-reconciliation-retry-button"));
    connect(_retry, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    row->addWidget(_retry);
    row->addSpacing(16);
    _progress = new QProgressBar(this);
    _progress->setObjectName(QStringLiteral("tag-reconciliation-progress"));
    _progress->setFixedWidth(300);
    _progress->setRange(0, 100);
    row->addWidget(_progress);
}

void DesktopTagReconciliationTaskStatus::setTask(const TagReconciliationTask& task, bool loading) {
    using L = TagReconciliationPageRules::StatusLook;
    const L look = TagReconciliationPageRules::statusLook(task);
    _text->setText(TagReconciliationPageRules::statusText(task));
    _retry->setVisible(look == L::failed);
    _retry->setEnabled(!loading);
    _progress->setVisible(look == L::running);
    _progress->setValue(int(std::lround(task.progress() * 100)));
    // Amber for a failure, blue otherwise.
    setStyleSheet(
        look == L::failed
            ? QStringLiteral("#tag-reconciliation-task-status{border:1px solid #E0A100;background:#FFF4CE;"
                             "border-radius:4px;}")
            : QStringLiteral("#tag-reconciliation-task-status{border:1px solid #B9D7F5;background:#F3F8FE;"
                             "border-radius:4px;}"));
}
