#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Edits JSON text. "保存" hands valid text to the save callback and closes; "另存为" asks a
// new name in its line first, then hands the name and the text to the save-as callback and
// closes. Invalid JSON is refused with "JSON 语法错误: " and the reader's error.
class JsonEditDialog : public QFrame {
    Q_OBJECT
public:
    using OnSave = std::function<void(const QString& text)>;
    using OnSaveAs = std::function<void(const QString& name, const QString& text)>;

    JsonEditDialog(const QString& json, OnSave onSave, OnSaveAs onSaveAs, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return _editor; }
    QLineEdit* nameEdit() const { return _name; }
    QLabel* errorLabel() const { return _error; }
    QPushButton* saveButton() const { return _save; }
    QPushButton* saveAsButton() const { return _saveAs; }

private:
    // The edited text when it is valid JSON; otherwise shows the error and gives a null text.
    QString validText();
    void saveAs();

    OnSave _onSave;
    OnSaveAs _onSaveAs;
    QPlainTextEdit* _editor;
    QLineEdit* _name;
    QLabel* _error;
    QPushButton* _save;
    QPushButton* _saveAs;
};
