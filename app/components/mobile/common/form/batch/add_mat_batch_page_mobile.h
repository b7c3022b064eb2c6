#pragma once

#include "components/mobile/common/form/batch/select_physical_batch_route_mobile.h"
#include "model/sys/common_message.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class FormTextInput;
class MatBatchVo;
class QLabel;
class QPushButton;
class QStackedWidget;

// What the add-batch page reaches outside itself; `app()` gives the app's.
struct AddMatBatchPageServices {
    std::function<QCoro::Task<std::optional<JsonObject>>(QString path)> load;
    std::function<QCoro::Task<CommonMessage>(QString path, JsonValue body)> save;
    // The customer picker of the page: shows the customer with the id and reports each pick.
    std::function<QWidget*(std::optional<QString> customerId,
                           std::function<void(const std::optional<QString>&)> onPicked)>
        customerField;

    static AddMatBatchPageServices app();
};

// The mobile page on which a material batch is created or edited: batch number, manual
// number, customer and memo. It answers the saved batch, or none when the user leaves.
class AddMatBatchPageMobile : public QWidget {
    Q_OBJECT
public:
    AddMatBatchPageMobile(std::shared_ptr<MatBatchVo> batch,
                          AddMatBatchPageServices services = AddMatBatchPageServices::app(),
                          QWidget* parent = nullptr);

    bool editing() const { return _editing; }
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const MatBatchVo& working() const { return *_working; }
    QLabel* title() const { return _title; }
    FormTextInput* codeInput() const { return _code; }
    FormTextInput* manualNoInput() const { return _manualNo; }
    FormTextInput* memoInput() const { return _memo; }
    QPushButton* saveButton() const { return _save; }
    QPushButton* backButton() const { return _back; }

    QCoro::Task<> save();

    // Shows the page over the context's window and waits for its answer.
    static OpenBatchPage opener(AddMatBatchPageServices services = AddMatBatchPageServices::app());

Q_SIGNALS:
    void closed(const std::shared_ptr<MatBatchVo>& saved);

private:
    QCoro::Task<> loadStored();
    void buildForm();

    AddMatBatchPageServices _services;
    std::shared_ptr<MatBatchVo> _working;
    bool _editing;
    bool _loading = false;
    bool _saving = false;
    QLabel* _title;
    QPushButton* _back;
    QStackedWidget* _body;
    QWidget* _form = nullptr;
    FormTextInput* _code = nullptr;
    FormTextInput* _manualNo = nullptr;
    FormTextInput* _memo = nullptr;
    QPushButton* _save;
};
