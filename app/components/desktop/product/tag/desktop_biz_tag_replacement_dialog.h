#pragma once

#include "components/common/tag/biz_tag_replacement_controller.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

class BizTagCardScanBLoC;
class BizTagCardScanRegistration;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
struct BizTagCardScanEvent;

// Moves the binding of one tag onto another NFC card: the replacement card is read from
// any reader (this dialog takes cards before every other screen) or typed, both tags are
// shown side by side, and "保存替换" saves it, optionally resetting the old tag.
class DesktopBizTagReplacementDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr qint64 scanPriority = 200;

    // `hub` may be null (no reader registration).
    DesktopBizTagReplacementDialog(BizTagVo source, BizTagReplacementController::Operations operations,
                                   BizTagCardScanBLoC* hub, QWidget* parent = nullptr);
    ~DesktopBizTagReplacementDialog() override;

    QCoro::Task<> readTarget(QString cardNo, bool refocus = false);
    QCoro::Task<> save();
    // Set when a save replaced the card; the dialog then closes as accepted.
    const std::optional<BizTagReplacementResult>& replacementResult() const { return _result; }
    const BizTagReplacementController& controller() const { return *_controller; }
    bool interactive() const;

    QLineEdit* cardInput() const { return _input; }
    QPushButton* saveButton() const { return _save; }
    QCheckBox* resetCheck() const { return _reset; }

    void reject() override;

private:
    static QCoro::Task<bool> consumeScan(QPointer<DesktopBizTagReplacementDialog> self,
                                         BizTagCardScanEvent event);
    void redraw();
    bool belongsToSource() const;

    BizTagVo _source;
    std::unique_ptr<BizTagReplacementController> _controller;
    std::unique_ptr<BizTagCardScanRegistration> _registration;
    std::optional<BizTagReplacementResult> _result;
    quint64 _generation = 0;
    QLineEdit* _input = nullptr;
    QPushButton* _read = nullptr;
    QFrame* _target = nullptr;
    QLabel* _targetText = nullptr;
    QCheckBox* _reset = nullptr;
    QPushButton* _cancel = nullptr;
    QPushButton* _save = nullptr;
};

// Shows the dialog over `context` (no closing by a click outside) and answers its result,
// none when it was closed without replacing.
QCoro::Task<std::optional<BizTagReplacementResult>> showDesktopBizTagReplacementDialog(
    QWidget* context, BizTagVo source, BizTagReplacementController::Operations operations,
    BizTagCardScanBLoC* hub);
