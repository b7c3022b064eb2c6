#pragma once

#include "components/desktop/common/form_field.h"
#include "components/desktop/common/select_box_logic.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class AppClock;
class AppTimer;
class ControlPopup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class WorkspaceControlState;

// What the owner gives a select box; handed over whole and compared with the last one.
struct SelectBoxConfig {
    std::function<QList<SelectBoxItem>()> itemsBuilder;
    bool multiple = false;
    QVariantList values;
    std::function<QString(const QVariant&)> tagLabel;
    std::function<void(const QVariant&)> onValueDeleted;
    int maxTags = 2;
    int maxItems = 40;
    int itemHeight = 42;
    std::function<QList<SelectBoxItem>()> controlItems;
    bool showWhenEmpty = true;
    bool editable = true;
    bool enabled = true;
    std::function<QList<SelectBoxItem>(const QString&, const QList<SelectBoxItem>&)> sorter;
    std::function<void(const QString&, SelectBoxChangeReason)> onChanged;
    std::function<void(const SelectBoxItem&)> onSelected;
    std::function<void(bool)> onOverlayVisibilityChanged;
    std::function<QWidget*(QWidget* parent)> suffix;
    bool clearButtonEnabled = false;
    QString placeholder;
    TextValidator validator;
    AutovalidateMode autovalidateMode = AutovalidateMode::onUserInteraction;
};

// The searchable drop-down every desktop picker stands on. The owner holds the text (the
// line edit), the chosen values and the items; the box keeps only its open list, the
// keyboard highlight and its workspace binding. The list lies in the window's pop-up layer,
// under the field and as wide as it, and the focus stays in the field.
class SelectBox : public QWidget {
    Q_OBJECT
public:
    explicit SelectBox(SelectBoxConfig config, AppClock& clock, QWidget* parent = nullptr);
    ~SelectBox() override;

    // A rebuild by the owner: disabling the box voids pending action results, and an open
    // list asks the items again.
    void setConfig(SelectBoxConfig config);
    const SelectBoxConfig& config() const { return _config; }

    QLineEdit* lineEdit() const { return _edit; }
    QString text() const;
    void setText(const QString& text);

    void showOverlay();
    void dismissOverlay(bool notify = true);
    bool listOpen() const;
    // The open list's panel (null while closed), and whether it is painted.
    QWidget* listPanel() const;
    bool listPainted() const;
    QList<SelectBoxItem> localItems() const { return _localItems; }
    int highlightIndex() const;
    bool isForm() const { return static_cast<bool>(_config.validator); }
    QString errorText() const { return _error; }
    WorkspaceControlState* controlState() const { return _ws; }
    // Hides the list without telling the owner and lets go of the focus.
    void concealWorkspaceControl();

    // Clicks row `index` of the open list, as the mouse would.
    void clickRow(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<SelectBoxItem> sortItems(const QString& text) const;
    void insertOverlay();
    void rebuildRows();
    void scrollToHighlight(int index);
    void onSubmitted();
    void startAction(const SelectBoxItem& item, const QString& typed, bool byClick);
    void rebuildPrefix();
    void rebuildSuffix();
    void validate();
    void onFocusChanged(bool focused);
    void setHighlight(int index);

    SelectBoxConfig _config;
    AppClock& _clock;
    WorkspaceControlState* _ws;
    QWidget* _field;
    QHBoxLayout* _fieldLayout;
    QWidget* _tags;
    QLineEdit* _edit;
    QWidget* _suffixHost;
    QLabel* _errorLine;
    QString _error;
    bool _userChanged = false;

    QList<SelectBoxItem> _items;
    QList<SelectBoxItem> _localItems;
    std::unique_ptr<AppTimer> _openTimer;
    std::unique_ptr<ControlPopup> _popup;
    QPointer<QScrollArea> _scroll;
    int _lastWidth = -1;
    bool _appFilter = false;
};
