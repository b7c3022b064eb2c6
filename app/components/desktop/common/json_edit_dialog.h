#pragma once

#include <QFrame>
#include <QFuture>
#include <QVariant>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Edits a configuration held as JSON text. The text opens indented by two spaces; "保存修改"
// hands the valid text, written compactly, to the save action and closes; "另存为..." asks a
// new name in a dialog of its own first. Text that is not JSON never reaches either action:
// an error bar says why.
class JsonEditDialog : public QFrame {
    Q_OBJECT
public:
    using OnSave = std::function<void(const QString& text)>;
    using OnSaveAs = std::function<void(const QString& name, const QString& text)>;
    // Opens the name dialog (a business dialog of the same workspace by default).
    using NameDialogOpener =
        std::function<QFuture<QVariant>(QWidget* context, std::function<QWidget*(QWidget*)>)>;

    JsonEditDialog(const QString& json, OnSave onSave, OnSaveAs onSaveAs, QWidget* parent = nullptr);

    // The text indented by two spaces per level; unchanged when it is not JSON.
    static QString tryFormat(const QString& text);
    // The editor's text written compactly; none (and the error bar shown) when it is not JSON.
    std::optional<QString> getAndValidateJson();

    void setNameDialogOpener(NameDialogOpener opener) { _openNameDialog = std::move(opener); }

    QPlainTextEdit* editor() const { return _editor; }
    QWidget* errorBar() const { return _errorBar; }
    QLabel* errorLabel() const { return _error; }
    QPushButton* saveButton() const { return _save; }
    QPushButton* saveAsButton() const { return _saveAs; }

Q_SIGNALS:
    // The dialog closes (after a save, a save-as or "取消").
    void closing();

private:
    void handleSave();
    void handleSaveAs();
    void close();

    OnSave _onSave;
    OnSaveAs _onSaveAs;
    NameDialogOpener _openNameDialog;
    QWidget* _errorBar;
    QLabel* _error;
    QPlainTextEdit* _editor;
    QPushButton* _save;
    QPushButton* _saveAs;
};

// The name dialog of "另存为...": a name, and "确认保存", which hands the trimmed name on
// and closes; a name of only spaces does nothing.
class JsonSaveAsNameDialog : public QWidget {
    Q_OBJECT
public:
    JsonSaveAsNameDialog(std::function<void(const QString& name)> onConfirm, QWidget* parent = nullptr);
    QLineEdit* nameEdit() const { return _name; }
    QPushButton* confirmButton() const { return _confirm; }

Q_SIGNALS:
    void closing();

private:
    std::function<void(const QString&)> _onConfirm;
    QLineEdit* _name;
    QPushButton* _confirm;
};
