#pragma once

#include "components/desktop/product/tag/biz_tag_binder_logic.h"

#include <QCoroTask>
#include <QFrame>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BizTagBinderPanel;
class BizTagCardScanBLoC;
class QVariantAnimation;
class BizTagCardScanRegistration;
class DecimalBox;
class JsonArray;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class WorkspaceControlState;
struct BizTagCardScanEvent;

// What a tag entry's quantity input shows, and where it reports (quantity, unit id).
struct BizTagQuantityInputSetup {
    std::optional<Decimal> amount;
    std::optional<QString> unitId;
    // The unit whose conversion chain lists the units offered.
    std::optional<QString> chainUnitId;
    bool readOnly = false;
    QString placeholder;
    std::function<void(const std::optional<Decimal>& amount, const std::optional<QString>& unitId)> onChanged;
};

// A tag entry's own shelf: its picker limited to the area's shelves and those without one.
struct BizTagShelfPickerSetup {
    std::optional<QString> shelfId;
    std::optional<QString> areaId;
    bool enabled = true;
    // The picked shelf's id; none when cleared.
    std::function<void(const std::optional<QString>& shelfId)> onChanged;
};

// What the panel talks to besides its controller; tests hand in fakes.
struct BizTagBinderServices {
    // Reads a tag for a controller the panel makes itself.
    BizTagBinderController::FetchTag fetchTag;
    // None: no card reader registration.
    BizTagCardScanBLoC* scanHub = nullptr;
    std::function<QFuture<std::optional<JsonArray>>(const QString& nodeId)> loadNodeTasks;
    BizTagQuantityNormalizer quantityNormalizer;
    std::function<bool(const QString& resource)> hasResource;
    std::function<QString(const std::optional<QString>& unitId)> unitName;
    std::function<QString(const QString& shelfId)> shelfName;
    // The label printer: prints from the panel's place on screen, answers true when printed.
    std::function<QCoro::Task<bool>(BizTagList tags, QWidget* context)> printTags;
    std::function<void(QWidget* context)> editTemplate;
    std::function<void(QWidget* context)> selectPrinter;
    // The quantity input with its unit choice and the shelf picker of a tag entry; without
    // them a number box beside the unit's name and a shelf id field.
    std::function<QWidget*(BizTagQuantityInputSetup setup, QWidget* parent)> quantityInput;
    std::function<QWidget*(BizTagShelfPickerSetup setup, QWidget* parent)> shelfPicker;

    // The app's: the tag reads, the scan hub, the node tasks, the unit and shelf
    // dictionaries, the user's rights and the app's label printing (AppTagLabelPrinting).
    static BizTagBinderServices fromApp(const QObject* context = nullptr);
};

// The panel a form embeds to bind production tags (NFC cards and QR tags) to what it
// records. The tags and their rules live in the controller; the panel configures it from
// its options, feeds it the user's actions and hands every change back to the form, never
// from inside the controller's own call.
class BizTagBinder : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 scanPriority = 100;

    // Without a controller the panel makes one and owns it.
    BizTagBinder(BizTagBinderServices services, BizTagBinderOptions options,
                 BizTagBinderController* controller = nullptr, QWidget* parent = nullptr);
    ~BizTagBinder() override;

    // New parameters from the form (its rebuild).
    void setOptions(BizTagBinderOptions options, BizTagBinderController* controller = nullptr);
    const BizTagBinderOptions& options() const { return _options; }
    BizTagBinderController& controller() const { return *_controller; }
    const BizTagBinderServices& services() const { return _services; }

    bool expanded() const { return _expanded; }
    void setExpanded(bool expanded);
    bool interactive() const;
    // A test for a pending read, asked before and after each server reply.
    std::function<bool()> captureTagRequest();

    QCoro::Task<> createManualTag(QString text);
    QCoro::Task<> createQrTags(QString countText);
    QCoro::Task<> printTags(BizTagList tags);
    // The hub's handler: false (not taken) while the panel may not act.
    QCoro::Task<bool> handleGlobalCardScan(BizTagCardScanEvent event);
    bool scanRegistered() const { return _registration != nullptr; }

    void showDetailFlyout();
    QWidget* detailFlyout() const { return _flyout.data(); }
    void concealWorkspaceControl();

    QPushButton* collapsedButton() const { return _collapsedButton; }
    BizTagBinderPanel* panel() const { return _panel; }
    QFrame* compactBox() const { return _compactBox; }
    QLabel* compactText() const { return _compactText; }
    QToolButton* detailsButton() const { return _detailsButton; }

protected:
    void mousePressEvent(class QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void configureController();
    void takeController(BizTagBinderController* controller);
    void applyInitialSplitIfNeeded();
    void loadValidNodeTaskIds();
    void syncGlobalCardScanConsumer();
    void handleControllerChanged();
    void runAfterFrame(std::function<void()> action, bool coalesce = false);
    void redraw();
    static QCoro::Task<bool> consumeScan(QPointer<BizTagBinder> self, BizTagCardScanEvent event);
    static QCoro::Task<> awaitNodeTasks(QPointer<BizTagBinder> self, QString nodeId,
                                        QFuture<std::optional<JsonArray>> load);

    BizTagBinderServices _services;
    BizTagBinderOptions _options;
    QPointer<BizTagBinderController> _controller;
    std::unique_ptr<BizTagBinderController> _ownedController;
    QMetaObject::Connection _controllerConnection;
    WorkspaceControlState* _state = nullptr;
    BizTagDeferredRunner* _runner = nullptr;
    std::unique_ptr<BizTagCardScanRegistration> _registration;
    BizTagCardScanBLoC* _registeredHub = nullptr;
    const void* _registeredOwner = nullptr;
    const void* _registeredDialog = nullptr;
    std::optional<QString> _requestedNodeId;
    bool _expanded = false;
    bool _initialSplitApplied = false;

    QPushButton* _collapsedButton = nullptr;
    BizTagBinderPanel* _panel = nullptr;
    QFrame* _compactBox = nullptr;
    QLabel* _compactIcon = nullptr;
    QLabel* _compactText = nullptr;
    QLabel* _compactTotal = nullptr;
    QLabel* _compactBusy = nullptr;
    QToolButton* _detailsButton = nullptr;
    QPointer<QFrame> _flyout;
    QPointer<BizTagBinderPanel> _flyoutPanel;
};

// The open panel: header, overflow warning, split source, buttons, manual input and one
// entry per tag. Shown in the binder itself or in its detail flyout.
class BizTagBinderPanel : public QWidget {
    Q_OBJECT
public:
    BizTagBinderPanel(BizTagBinder& binder, bool inFlyout, QWidget* parent = nullptr);

    void redraw();
    void toggleManualInput();
    bool manualInputShown() const { return _manualShown; }
    void focusManualInput();
    void clearManualInput();

    QLabel* title() const { return _title; }
    QLabel* overflowText() const { return _overflow; }
    QWidget* splitCard() const { return _splitCard; }
    QPushButton* manualButton() const { return _manualButton; }
    QPushButton* splitButton() const { return _splitButton; }
    QLineEdit* qrCountInput() const { return _qrCount; }
    QPushButton* qrButton() const { return _qrButton; }
    QPushButton* printButton() const { return _printButton; }
    QPushButton* recalculateButton() const { return _recalcButton; }
    QLineEdit* manualInput() const { return _manualInput; }
    QPushButton* manualAddButton() const { return _manualAdd; }
    QToolButton* collapseButton() const { return _collapse; }
    QToolButton* templateButton() const { return _templateButton; }
    QToolButton* printerButton() const { return _printerButton; }
    const std::vector<class BizTagBinderTagItem*>& items() const { return _items; }

private:
    void rebuildSplitCard();
    void rebuildItems();
    QString itemsSignature() const;

    BizTagBinder& _binder;
    bool _inFlyout;
    bool _manualShown = false;
    QLabel* _title = nullptr;
    QToolButton* _templateButton = nullptr;
    QToolButton* _printerButton = nullptr;
    QToolButton* _collapse = nullptr;
    QLabel* _overflow = nullptr;
    QWidget* _splitCard = nullptr;
    QPushButton* _manualButton = nullptr;
    QPushButton* _splitButton = nullptr;
    QLineEdit* _qrCount = nullptr;
    QPushButton* _qrButton = nullptr;
    QPushButton* _printButton = nullptr;
    QPushButton* _recalcButton = nullptr;
    QWidget* _manualRow = nullptr;
    QLineEdit* _manualInput = nullptr;
    QPushButton* _manualAdd = nullptr;
    QWidget* _itemsBox = nullptr;
    std::vector<BizTagBinderTagItem*> _items;
    QString _itemsSignature;
};

// One bound tag: its name, warning, printed mark, print and remove buttons, quantity and
// shelf. A tag whose quantity must be typed again is covered until the first tap.
class BizTagBinderTagItem : public QFrame {
    Q_OBJECT
public:
    BizTagBinderTagItem(BizTagBinder& binder, int index, QWidget* parent = nullptr);

    static constexpr int frameAnimationMs = 180;

    bool waitingForReinput() const { return _cover != nullptr; }
    // The first tap on the covered quantity.
    void acknowledgeReinput();
    // The re-input frame fading out, from `progress` (0 to 1) on; an entry drawn again
    // while its frame fades goes on from where the old one was.
    void fadeOutFrame(double progress = 0);
    bool frameFading() const;
    double frameProgress() const { return _frameProgress; }
    const QString& tagKey() const { return _key; }

    QLabel* nameLabel() const { return _name; }
    QLabel* warningIcon() const { return _warning; }
    QLabel* printedMark() const { return _printed; }
    QToolButton* printButton() const { return _print; }
    QToolButton* removeButton() const { return _remove; }
    // The number box of the quantity input.
    DecimalBox* quantityBox() const { return _quantity; }
    QWidget* quantityInput() const { return _quantityInput; }
    // The shelf picker (or field) with keepTagShelves; null otherwise.
    QWidget* shelfPicker() const { return _shelfPicker; }
    QWidget* cover() const { return _cover.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintFrame(double progress);

    BizTagBinder& _binder;
    BizTagRef _tag;
    QString _key;
    QLabel* _name = nullptr;
    QLabel* _warning = nullptr;
    QLabel* _printed = nullptr;
    QToolButton* _print = nullptr;
    QToolButton* _remove = nullptr;
    QFrame* _quantityRow = nullptr;
    DecimalBox* _quantity = nullptr;
    QWidget* _quantityInput = nullptr;
    QWidget* _shelfPicker = nullptr;
    QPointer<QWidget> _cover;
    QVariantAnimation* _frameAnimation = nullptr;
    double _frameProgress = 1;
};
