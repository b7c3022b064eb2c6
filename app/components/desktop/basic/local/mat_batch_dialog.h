#pragma once

#include "components/desktop/basic/local/master_data_dialog.h"

class MatBatchVo;
class MasterDataDialogs;

namespace mat_batch_dialog {

// "biz/batch/r/load.ajax?id=" and the id (encoded).
QString loadPath(const QString& id);
// "biz/batch/w/update.do" when editing, else "biz/batch/w/insert.do".
QString savePath(bool editing);

}  // namespace mat_batch_dialog

// Adds or edits a material batch's code, manual number, customer and memo; every other field
// of the batch goes back as it was given or loaded. A batch with an id is an edit and is
// reloaded first. Completes with the stored batch (a std::shared_ptr<MatBatchVo>).
class AddMatBatchDialog : public MasterDataDialog {
    Q_OBJECT
public:
    AddMatBatchDialog(const MatBatchVo& batch, MasterDataDialogs* dialogs = nullptr,
                      QWidget* parent = nullptr);

protected:
    void buildForm(QWidget* form, QVBoxLayout* rows) override;
    JsonValue saveBody() const override;
    QString loadUrl() const override;
    QString saveUrl() const override;
    void applyLoaded(const JsonObject& body) override;
    QVariant savedResult(const JsonValue& result) override;

private:
    MasterDataDialogs* _dialogs;
};
