#pragma once

#include "components/desktop/common/form_field.h"
#include "components/desktop/common/form_label.h"
#include "components/mobile/common/form/mobile_sheet_overlay.h"
#include "utils/decimal.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AppClock;
class MobileFieldFrame;
class QLineEdit;
class QToolButton;

enum class SpinButtonPlacementMode { none, inline_, compact };

struct DecimalBoxMobileConfig {
    std::optional<Decimal> value;
    std::function<void(const std::optional<Decimal>&)> onChanged;
    SpinButtonPlacementMode mode = SpinButtonPlacementMode::none;
    bool clearButton = false;
    // Fraction digits shown; 0 is a whole-number unit (no point key, results rounded).
    int precision = 2;
    // Replaces the built-in display (a null text shows as empty).
    std::function<QString(const std::optional<Decimal>&)> format;
    QString placeholder;
    // The hint's colour (grey when invalid).
    QColor hintColor;
    QString errorText;
    bool readOnly = false;
};

// The mobile number input: a read-only display that opens the calculator sheet on a tap and
// takes its confirmed result; a clear button, arrow and page keys and the wheel change the
// value too. The value is kept exact: the display only shows it rounded.
class DecimalBoxMobile : public QWidget {
    Q_OBJECT
public:
    DecimalBoxMobile(DecimalBoxMobileConfig config, AppClock& clock, QWidget* parent = nullptr);
    explicit DecimalBoxMobile(DecimalBoxMobileConfig config, QWidget* parent = nullptr);
    ~DecimalBoxMobile() override;

    // A rebuild by the owner.
    void setConfig(DecimalBoxMobileConfig config);
    const DecimalBoxMobileConfig& config() const { return _config; }
    // The decoration's own suffix (a unit selector), shown while the box has no suffix items.
    void setDecorationSuffix(QWidget* suffix);

    QString text() const;
    std::optional<Decimal> previousValidValue() const { return _previousValid; }
    bool sheetOpen() const { return _sheet != nullptr; }
    MobileSheetOverlay* sheet() const { return _sheet; }
    QLineEdit* lineEdit() const { return _edit; }
    MobileFieldFrame* frame() const { return _frame; }
    QToolButton* clearButton() const { return _clear; }
    QToolButton* stepUpButton() const { return _up; }
    QToolButton* stepDownButton() const { return _down; }

    void openKeyboardSheet();
    void incrementSmall() { applyDelta(1); }
    void decrementSmall() { applyDelta(-1); }
    void incrementLarge() { applyDelta(10); }
    void decrementLarge() { applyDelta(-10); }

    static constexpr auto kRoundedToast = "由于单位限制，已将结果四舍五入，原数值为[";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString display(const std::optional<Decimal>& value) const;
    std::optional<Decimal> readDisplay() const;
    void updateControllerText(const std::optional<Decimal>& value);
    void report(const std::optional<Decimal>& value);
    void notify(std::optional<Decimal> value);
    void sheetClosed(bool confirmed, std::optional<Decimal> value);
    void applyDelta(int delta);
    void clearValue();
    void focusChanged();
    void formatAndClampCurrentValue();
    void refreshSuffix();
    void applyHint();

    DecimalBoxMobileConfig _config;
    AppClock& _clock;
    std::optional<Decimal> _previousValid;
    MobileFieldFrame* _frame;
    QLineEdit* _edit;
    QWidget* _items;
    QToolButton* _clear;
    QToolButton* _up;
    QToolButton* _down;
    QWidget* _compactSpace;
    QPointer<QWidget> _decorationSuffix;
    QPointer<MobileSheetOverlay> _sheet;
    bool _focused = false;
};

struct DecimalFormBoxMobileConfig {
    std::function<void(const std::optional<Decimal>&)> onChanged;
    std::optional<Decimal> initialValue;
    AutovalidateMode autovalidateMode = AutovalidateMode::disabled;
    bool clearButton = true;
    std::function<QString(const std::optional<Decimal>&)> format;
    int precision = 2;
    bool readOnly = false;
    QString placeholder;
    QColor hintColor;
    // The error text of a value, or a null text when it passes.
    std::function<QString(const std::optional<Decimal>&)> validator;
};

// DecimalBoxMobile as a form field: the form can validate it, and the error shows under it.
class DecimalFormBoxMobile : public QWidget, public HasValidatorAware {
    Q_OBJECT
public:
    DecimalFormBoxMobile(DecimalFormBoxMobileConfig config, AppClock& clock, QWidget* parent = nullptr);
    explicit DecimalFormBoxMobile(DecimalFormBoxMobileConfig config, QWidget* parent = nullptr);

    // A rebuild by the owner: a new initial value replaces the field's; an unchanged one only
    // fills an empty field or empties a filled one, so the user's number survives.
    void setConfig(DecimalFormBoxMobileConfig config);
    std::optional<Decimal> fieldValue() const { return _value; }
    QString errorText() const { return _error; }
    bool validate();
    DecimalBoxMobile* box() const { return _box; }
    bool hasValidator() const override { return static_cast<bool>(_config.validator); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DecimalBoxMobileConfig boxConfig();
    void changed(const std::optional<Decimal>& value);

    DecimalFormBoxMobileConfig _config;
    std::optional<Decimal> _value;
    QString _error;
    DecimalBoxMobile* _box;
};
