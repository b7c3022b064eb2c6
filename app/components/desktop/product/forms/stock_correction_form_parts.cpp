#include "components/desktop/product/forms/stock_correction_form_parts.h"

#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace stock_correction_form {

QWidget* row(const QString& label, QWidget* control, bool required, int labelWidth, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* caption = new QLabel(box);
    caption->setTextFormat(Qt::RichText);
    caption->setText((required ? QStringLiteral("<span style=\"color:#F56C6C\">*</span>") : QString()) +
                     label.toHtmlEscaped() + QStringLiteral("："));
    caption->setFixedWidth(labelWidth);
    caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    caption->setContentsMargins(0, 7, 0, 0);
    layout->addWidget(caption, 0, Qt::AlignTop);
    if (control) {
        control->setParent(box);
        layout->addWidget(control, 1);
    } else {
        layout->addStretch(1);
    }
    return box;
}

QWidget* textRow(const QString& label, const QString& text, const QString& objectName, int labelWidth,
                 QWidget* parent) {
    auto* value = new QLabel(text);
    value->setObjectName(objectName);
    value->setMinimumHeight(30);
    value->setStyleSheet(QStringLiteral("font-weight:bold"));
    return row(label, value, false, labelWidth, parent);
}

QString localName(const QString& ns, const std::optional<QString>& id) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* local = provider ? provider->local(ns) : nullptr;
    return local && id ? local->getVoName(*id) : QString();
}

bool hasRight(const QString& right) {
    BlocProvider* provider = BlocProvider::instance();
    return provider && provider->userDetailBLoC().hasResource(right);
}

bool dialogAlive(const QWidget* form) {
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(form);
    return !handle || handle->isAlive();
}

}  // namespace stock_correction_form
