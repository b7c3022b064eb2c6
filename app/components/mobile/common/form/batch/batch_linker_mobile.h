#pragma once

#include "utils/json_value.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FormLabelMobile;
class MatBatchVo;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class StandardBatchVo;
class TextInputMobile;

// What the linker tells its form: a batch to use unchanged, or the source batch to derive a
// new batch from with its memo and typed suffix.
struct BatchLinkerMobileResult {
    std::shared_ptr<MatBatchVo> batch;
    std::optional<QString> expandByBatchId;
    std::optional<QString> expandBatchMemo;
    std::optional<QString> expandBatchCode;
};

struct BatchLinkerMobileConfig {
    QString nodeId;
    std::optional<QString> nodeUnitId;
    // The batches of the form's chosen materials.
    std::vector<std::shared_ptr<StandardBatchVo>> sourceBatches;
    std::function<void(const BatchLinkerMobileResult&)> onChanged;
    // The batches derived at the node from a source batch (the server's list when none).
    std::function<QCoro::Task<std::optional<JsonArray>>(QString path)> loadList;
    // Whether two units are of one type (the app's unit dictionary when none).
    std::function<bool(const std::optional<QString>&, const std::optional<QString>&)> compareUnitType;
};

// The mobile choice of a report's output batch: pass the source batch on ("传递批次") or
// derive one from it ("衍生批次"), reusing a derived batch or making a new one with an
// automatic or typed suffix. It follows the latest source batch: a derived-batch list that
// arrives for an earlier source is dropped.
class BatchLinkerMobile : public QWidget {
    Q_OBJECT
public:
    enum class Mode { pass, derived };

    explicit BatchLinkerMobile(BatchLinkerMobileConfig config, QWidget* parent = nullptr);

    // A rebuild by the form: follows its source batches and reports again.
    void setConfig(BatchLinkerMobileConfig config);
    BatchLinkerMobileResult result() const;
    Mode mode() const { return _mode; }
    std::shared_ptr<StandardBatchVo> source() const { return _source; }
    const std::vector<std::shared_ptr<MatBatchVo>>& derivedBatches() const { return _derived; }
    // "3*" for a source batch whose expandNum is 2.
    QString nextDerivedNumber() const;
    // The form's check of the source batch field.
    QString validateSource() const;
    // Validates as the form does on save, showing the error under the field.
    bool validate();

    // What the user does.
    void switchMode(Mode mode);
    void pickSource(int index);
    void pickDerived(int index);  // 0: the automatic entry
    void toggleSuffixMode();
    void editSuffix(const QString& suffix);
    void editMemo(const QString& memo);

    QPushButton* passButton() const { return _pass; }
    QPushButton* derivedButton() const { return _derivedButton; }
    QComboBox* sourceBox() const { return _sourceBox; }
    QComboBox* derivedBox() const { return _derivedBox; }
    TextInputMobile* suffixInput() const { return _suffixInput; }
    TextInputMobile* memoInput() const { return _memoInput; }
    QPushButton* suffixToggle() const { return _toggle; }
    QWidget* memoRow() const { return _memoRow; }
    QFrame* derivedPanel() const { return _panel; }

private:
    bool unitsAgree() const;
    void loadDerived();
    QCoro::Task<> fetchDerived(QString path, quint64 generation);
    void report();
    void refresh();

    BatchLinkerMobileConfig _config;
    Mode _mode = Mode::pass;
    std::shared_ptr<StandardBatchVo> _source;
    std::vector<std::shared_ptr<MatBatchVo>> _derived;
    std::shared_ptr<MatBatchVo> _chosenDerived;
    bool _customSuffix = false;
    std::optional<QString> _suffix;
    std::optional<QString> _memo;
    // Moves on with every load, so that only the latest source batch's list is applied.
    quint64 _loadGeneration = 0;

    QButtonGroup* _modeGroup;
    QPushButton* _pass;
    QPushButton* _derivedButton;
    QFrame* _panel;
    QComboBox* _sourceBox;
    QLabel* _sourceError;
    QWidget* _suffixRow;
    QComboBox* _derivedBox;
    TextInputMobile* _suffixInput;
    QPushButton* _toggle;
    QWidget* _memoRow;
    TextInputMobile* _memoInput;
};
