#pragma once

#include "model/sys/basic_local_vo.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

class CommonDialogButton;
class CommonDialogTitle;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TextInput;

// What every master-data dialog is: the noun of its title, the server's type path, the
// local namespace of its record and its width.
struct MasterDataKind {
    QString noun;
    QString typePath;
    QString ns;
    int maxWidth = 500;
};

namespace master_data_dialog {

// "编辑" or "添加" followed by the noun.
QString title(const QString& noun, bool editing);
// "basic/<type>/r/load.ajax?id=" and the id (encoded).
QString loadPath(const QString& typePath, const QString& id);
// "basic/<type>/w/update.do" when editing, else ".../w/insert.do".
QString savePath(const QString& typePath, bool editing);
// The record's JSON map read back as a record of the namespace and written again: every key
// of the kind, nothing else. Throws FormatException for a map of the wrong shape.
JsonObject normalized(const QString& ns, const JsonObject& map);
// The record a successful save reply carries in its "result"; none when the reply holds no
// record map there.
BasicLocalVoPtr savedRecord(const QString& ns, const JsonValue& result);

}  // namespace master_data_dialog

// The frame of the master-data add and edit dialogs. It edits a private JSON copy of one
// record (inputs write straight into it), reloads the stored record in edit mode with the
// form read-only until the reload ends (typing would otherwise be overwritten), validates
// the whole form and posts the record whole to the kind's insert or update path. It
// completes with the stored record, or with nothing when closed; nothing is touched after an
// await once the dialog or its workspace has gone.
class MasterDataDialog : public QWidget {
    Q_OBJECT
public:
    const MasterDataKind& kind() const { return _kind; }
    bool editing() const { return _editing; }
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    // The working copy as the record's JSON map.
    const JsonObject& working() const { return _working; }
    // The working copy read as a record of the kind.
    BasicLocalVoPtr record() const;

    CommonDialogTitle* titleBar() const { return _title; }
    QPushButton* saveButton() const;
    QPushButton* cancelButton() const;
    QWidget* form() const { return _form; }
    // The required text fields of the form as built last.
    const QList<QPointer<TextInput>>& requiredInputs() const { return _required; }

    // The action of "保存".
    QCoro::Task<> save();
    // Closes without a result ("取消" and the title's close button).
    void cancel();

Q_SIGNALS:
    // The dialog is closing with its result (a BasicLocalVoPtr, or nothing).
    void completed(const QVariant& result);

protected:
    // `record` is copied through its JSON map; none or one without id opens in add mode.
    MasterDataDialog(MasterDataKind kind, const BasicLocalVo* record, QWidget* parent);
    // For records outside the local dictionaries: the working copy as given.
    MasterDataDialog(MasterDataKind kind, JsonObject working, bool editing, QWidget* parent);

    // Builds the form and, in edit mode, starts the reload. Members call it last in their
    // constructor (the form is theirs to build).
    void finishSetup();
    // Throws the form away and builds it from the working copy again.
    void rebuildForm();
    JsonObject& workingRef() { return _working; }
    void setValue(const QString& key, JsonValue value);
    QString textOf(const QString& key) const;

    // The member's rows, top to bottom, into `rows` of the scrolling `form`.
    virtual void buildForm(QWidget* form, QVBoxLayout* rows) = 0;
    // The whole form's check; the base checks the required text fields.
    virtual bool validateForm();
    // The request body; the base posts the working copy read as the record.
    virtual JsonValue saveBody() const;
    virtual QString loadUrl() const;
    virtual QString saveUrl() const;
    // Takes a reloaded record map; the base makes it the working copy.
    virtual void applyLoaded(const JsonObject& body);
    // The reload runs once at set-up.
    virtual bool reloadsAtStart() const { return _editing; }
    // Told when a reload ends: whether it brought a record.
    virtual void reloadFinished(bool gotRecord) { Q_UNUSED(gotRecord); }
    // Whether "保存" may run now (besides loading and saving).
    virtual bool canSave() const { return true; }
    // The stored record, just before the dialog completes with it.
    virtual void onSaved(const BasicLocalVoPtr& record) { Q_UNUSED(record); }
    // What the dialog completes with, read from a successful save's "result"; an invalid
    // value keeps the dialog open. The base reads the kind's record and tells onSaved.
    virtual QVariant savedResult(const JsonValue& result);
    // Runs the reload again (read-only meanwhile).
    void startReload();

    // Row helpers: a labelled cell ("*" when required), a required/optional text field bound
    // to `key`, a read-only row.
    QWidget* addRow(QWidget* form, QVBoxLayout* rows, const QString& label, bool required, QWidget* input,
                    bool validated = false);
    TextInput* addTextRow(QWidget* form, QVBoxLayout* rows, const QString& label, const QString& key,
                          bool required, const QString& placeholder = {}, const QString& objectName = {});
    void addReadOnlyRow(QWidget* form, QVBoxLayout* rows, const QString& label, QWidget* value);
    // A picker row; a required one refuses an empty `key` with "此字段为必填项" under it.
    void addPickerRow(QWidget* form, QVBoxLayout* rows, const QString& label, const QString& key,
                      bool required, QWidget* picker);
    void registerRequired(TextInput* input);
    // Mounted, and the workspace control source absent or alive.
    bool alive() const;
    void refreshFooter();
    QCoro::Task<> reload();

private:
    MasterDataKind _kind;
    bool _editing;
    bool _loading = false;
    bool _saving = false;
    JsonObject _working;
    CommonDialogTitle* _title;
    QScrollArea* _scroll;
    QWidget* _form = nullptr;
    CommonDialogButton* _footer;
    QList<QPointer<TextInput>> _required;
    QList<std::pair<QString, QPointer<QLabel>>> _requiredPickers;
};
