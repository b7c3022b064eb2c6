#include "components/desktop/common/json_edit_dialog.h"

#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/navigation/navigator.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QCoroFuture>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void jsonEditDialogIndent(QString& out, const JsonValue& value, int depth) {
    const QString inner(2 * (depth + 1), u' ');
    const QString outer(2 * depth, u' ');
    if (const JsonObject* object = value.asObject()) {
        if (object->isEmpty()) {
            out += QStringLiteral("{}");
            return;
        }
        out += QStringLiteral("{\n");
        bool first = true;
        for (const auto& [key, member] : *object) {
            if (!first)
                out += QStringLiteral(",\n");
            first = false;
            out += inner;
            JsonWriter::appendString(out, key);
            out += QStringLiteral(": ");
            jsonEditDialogIndent(out, member, depth + 1);
        }
        out += u'\n' + outer + u'}';
        return;
    }
    if (value.isArray()) {
        const JsonArray& array = value.toArray();
        if (array.isEmpty()) {
            out += QStringLiteral("[]");
            return;
        }
        out += QStringLiteral("[\n");
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += QStringLiteral(",\n");
            out += inner;
            jsonEditDialogIndent(out, array[i], depth + 1);
        }
        out += u'\n' + outer + u']';
        return;
    }
    JsonWriter::appendValue(out, value);
}

// After a confirmed name the JSON dialog closes too, when it is still shown.
QCoro::Task<> jsonEditDialogSaveAs(QPointer<JsonEditDialog> dialog, QFuture<QVariant> nameDialog,
                                   std::function<void()> close) {
    QVariant result;
    try {
        result = co_await nameDialog;
    } catch (const WorkspaceDialogUnavailable&) {
        // The workspace refused the name dialog: nothing happens.
        co_return;
    }
    if (result.toBool() && dialog && isWidgetMounted(dialog.data()))
        close();
}

}  // namespace

JsonEditDialog::JsonEditDialog(const QString& json, OnSave onSave, OnSaveAs onSaveAs, QWidget* parent)
    : QFrame(parent), _onSave(std::move(onSave)), _onSaveAs(std::move(onSaveAs)) {
    setObjectName(QStringLiteral("jsonEditDialog"));
    setStyleSheet(QStringLiteral("#jsonEditDialog { background: white; border-radius: 6px; }"));
    setMinimumSize(720, 520);
    setMaximumSize(1000, 800);
    _openNameDialog = [](QWidget* context, std::function<QWidget*(QWidget*)> builder) {
        return showWorkspaceBusinessDialog(context, std::move(builder));
    };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);

    _errorBar = new QFrame(this);
    _errorBar->setObjectName(QStringLiteral("jsonEditErrorBar"));
    _errorBar->setAttribute(Qt::WA_StyledBackground);
    _errorBar->setStyleSheet(
        QStringLiteral("#jsonEditErrorBar { background: #FFFDE7E9; border: 1px solid "
                       "#FFF1BBBC; border-radius: 4px; }"));
    auto* bar = new QHBoxLayout(_errorBar);
    bar->setContentsMargins(12, 8, 8, 8);
    auto* heading = new QLabel(QStringLiteral("Error"), _errorBar);
    heading->setObjectName(QStringLiteral("jsonEditErrorHeading"));
    heading->setStyleSheet(QStringLiteral("font-weight: 600; color: #FFC42B1C;"));
    bar->addWidget(heading, 0, Qt::AlignTop);
    _error = new QLabel(_errorBar);
    _error->setObjectName(QStringLiteral("jsonEditError"));
    _error->setWordWrap(true);
    bar->addWidget(_error, 1);
    auto* closeError = new QToolButton(_errorBar);
    closeError->setObjectName(QStringLiteral("jsonEditErrorClose"));
    closeError->setText(QStringLiteral("✕"));
    closeError->setAutoRaise(true);
    connect(closeError, &QToolButton::clicked, this, [this] { _errorBar->hide(); });
    bar->addWidget(closeError, 0, Qt::AlignTop);
    _errorBar->hide();
    column->addWidget(_errorBar);

    _editor = new QPlainTextEdit(this);
    _editor->setObjectName(QStringLiteral("jsonEditText"));
    QFont mono(QStringLiteral("Consolas"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies(
        {QStringLiteral("Consolas"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    mono.setPixelSize(14);
    _editor->setFont(mono);
    _editor->setPlaceholderText(QStringLiteral("在这里编辑 JSON..."));
    _editor->setPlainText(tryFormat(json));
    column->addWidget(_editor, 1);

    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("jsonEditCancel"));
    connect(cancel, &QPushButton::clicked, this, &JsonEditDialog::close);
    footer->addWidget(cancel);
    _saveAs = new QPushButton(QStringLiteral("另存为..."), this);
    _saveAs->setObjectName(QStringLiteral("jsonEditSaveAs"));
    connect(_saveAs, &QPushButton::clicked, this, &JsonEditDialog::handleSaveAs);
    footer->addWidget(_saveAs);
    _save = new QPushButton(QStringLiteral("保存修改"), this);
    _save->setObjectName(QStringLiteral("jsonEditSave"));
    _save->setStyleSheet(
        QStringLiteral("QPushButton { background: #FF3780F4; color: white; border: none; "
                       "border-radius: 4px; padding: 6px 16px; }"));
    connect(_save, &QPushButton::clicked, this, &JsonEditDialog::handleSave);
    footer->addWidget(_save);
    column->addLayout(footer);
}

QString JsonEditDialog::tryFormat(const QString& text) {
    try {
        const JsonValue value = JsonReader::parse(QStringView(text));
        QString out;
        jsonEditDialogIndent(out, value, 0);
        return out;
    } catch (const FormatException&) {
        return text;
    }
}

std::optional<QString> JsonEditDialog::getAndValidateJson() {
    try {
        return JsonWriter::write(JsonReader::parse(QStringView(_editor->toPlainText())));
    } catch (const FormatException& error) {
        // The bar stays until the user closes it.
        _error->setText(QStringLiteral("JSON 语法错误: ") + error.message());
        _errorBar->show();
        return std::nullopt;
    }
}

void JsonEditDialog::close() {
    Q_EMIT closing();
    completeWorkspaceControl(this);
}

void JsonEditDialog::handleSave() {
    const std::optional<QString> text = getAndValidateJson();
    if (!text)
        return;
    if (_onSave)
        _onSave(*text);
    close();
}

void JsonEditDialog::handleSaveAs() {
    const std::optional<QString> text = getAndValidateJson();
    if (!text)
        return;
    QPointer<JsonEditDialog> self(this);
    auto builder = [text = *text, onSaveAs = _onSaveAs](QWidget* parent) -> QWidget* {
        return new JsonSaveAsNameDialog(
            [text, onSaveAs](const QString& name) {
                if (onSaveAs)
                    onSaveAs(name, text);
            },
            parent);
    };
    startDetached(jsonEditDialogSaveAs(self, _openNameDialog(this, std::move(builder)), [self] {
        if (self)
            self->close();
    }));
}

JsonSaveAsNameDialog::JsonSaveAsNameDialog(std::function<void(const QString&)> onConfirm, QWidget* parent)
    : QWidget(parent), _onConfirm(std::move(onConfirm)) {
    setObjectName(QStringLiteral("jsonSaveAsNameDialog"));
    setMaximumWidth(368);
    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("请输入新的配置名称:"), this));
    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("jsonSaveAsName"));
    _name->setPlaceholderText(QStringLiteral("例如: 出库单2"));
    layout->addWidget(_name);
    auto* footer = new QHBoxLayout();
    footer->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("jsonSaveAsCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        Q_EMIT closing();
        completeWorkspaceControl(this);
    });
    footer->addWidget(cancel);
    _confirm = new QPushButton(QStringLiteral("确认保存"), this);
    _confirm->setObjectName(QStringLiteral("jsonSaveAsConfirm"));
    _confirm->setProperty("buttonStyle", QStringLiteral("filled"));
    connect(_confirm, &QPushButton::clicked, this, [this] {
        const QString name = _name->text().trimmed();
        if (name.isEmpty())
            return;
        if (_onConfirm)
            _onConfirm(name);
        Q_EMIT closing();
        completeWorkspaceControl(this, QVariant(true));
    });
    footer->addWidget(_confirm);
    layout->addLayout(footer);
    QMetaObject::invokeMethod(_name, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
}
