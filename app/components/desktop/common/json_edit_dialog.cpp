#include "components/desktop/common/json_edit_dialog.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

JsonEditDialog::JsonEditDialog(const QString& json, OnSave onSave, OnSaveAs onSaveAs, QWidget* parent)
    : QFrame(parent), _onSave(std::move(onSave)), _onSaveAs(std::move(onSaveAs)) {
    setObjectName(QStringLiteral("jsonEditDialog"));
    setStyleSheet(QStringLiteral("#jsonEditDialog { background: white; border-radius: 6px; }"));
    setMinimumSize(640, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("编辑模板");
    column->addWidget(new CommonDialogTitle(title, this));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(20, 8, 20, 8);
    _editor = new QPlainTextEdit(this);
    _editor->setObjectName(QStringLiteral("jsonEditText"));
    _editor->setPlainText(json);
    body->addWidget(_editor, 1);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("jsonEditError"));
    _error->setStyleSheet(QStringLiteral("color: #E84D37;"));
    _error->setWordWrap(true);
    _error->hide();
    body->addWidget(_error);
    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("jsonEditName"));
    _name->setPlaceholderText(QStringLiteral("另存为的模板名称"));
    body->addWidget(_name);
    column->addLayout(body, 1);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(20, 0, 20, 0);
    footer->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("jsonEditCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { completeWorkspaceControl(this); });
    footer->addWidget(cancel);
    _saveAs = new QPushButton(QStringLiteral("另存为"), this);
    _saveAs->setObjectName(QStringLiteral("jsonEditSaveAs"));
    connect(_saveAs, &QPushButton::clicked, this, &JsonEditDialog::saveAs);
    footer->addWidget(_saveAs);
    _save = new QPushButton(QStringLiteral("保存"), this);
    _save->setObjectName(QStringLiteral("jsonEditSave"));
    connect(_save, &QPushButton::clicked, this, [this] {
        const QString text = validText();
        if (text.isNull())
            return;
        if (_onSave)
            _onSave(text);
        completeWorkspaceControl(this);
    });
    footer->addWidget(_save);
    column->addLayout(footer);
}

QString JsonEditDialog::validText() {
    const QString text = _editor->toPlainText();
    try {
        JsonReader::parse(QStringView(text));
    } catch (const FormatException& error) {
        _error->setText(QStringLiteral("JSON 语法错误: ") + error.message());
        _error->show();
        return {};
    }
    _error->hide();
    return text;
}

void JsonEditDialog::saveAs() {
    const QString text = validText();
    if (text.isNull())
        return;
    const QString name = _name->text().trimmed();
    if (name.isEmpty()) {
        _name->setFocus();
        _error->setText(QStringLiteral("请输入新模板名称"));
        _error->show();
        return;
    }
    if (_onSaveAs)
        _onSaveAs(name, text);
    completeWorkspaceControl(this);
}
