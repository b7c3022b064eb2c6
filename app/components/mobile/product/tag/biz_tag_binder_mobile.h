#pragma once

#include "components/desktop/product/tag/biz_tag_binder_logic.h"

#include <QCoroTask>
#include <QFrame>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BizTagBinderMobilePanel;
class BizTagCardScanBLoC;
class BizTagCardScanRegistration;
class DecimalBox;
class JsonArray;
class MobileSheetOverlay;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TextInputMobile;
struct BizTagCardScanEvent;

using BizTagBinderMobileDisplayMode = BizTagBinderDisplayMode;

// What the mobile panel talks to besides its controller.
struct BizTagBinderMobileServices {
    BizTagBinderController::FetchTag fetchTag;
    BizTagCardScanBLoC* scanHub = nullptr;
    std::function<QFuture<std::optional<JsonArray>>(const QString& nodeId)> loadNodeTasks;
    BizTagQuantityNormalizer quantityNormalizer;
    std::function<QString(const std::optional<QString>& unitId)> unitName;
    std::function<QString(const QString& shelfId)> shelfName;
};

// The mobile twin of the tag binder panel: the same controller and rules, no printing and
// no QR creation, no workspace (a card read always finishes into the controller), a detail
// sheet instead of the flyout. The printing options are ignored.
class BizTagBinderMobile : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 scanPriority = 100;

    BizTagBinderMobile(BizTagBinderMobileServices services, BizTagBinderOptions options,
                       BizTagBinderController* controller = nullptr, QWidget* parent = nullptr);
    ~BizTagBinderMobile() override;

    void setOptions(BizTagBinderOptions options, BizTagBinderController* controller = nullptr);
    const BizTagBinderOptions& options() const { return _options; }
    BizTagBinderController& controller() const { return *_controller; }
    const BizTagBinderMobileServices& services() const { return _services; }

    bool expanded() const { return _expanded; }
    void setExpanded(bool expanded);
    bool onScreen() const;

    QCoro::Task<> createManualTag(QString text);
    QCoro::Task<bool> handleGlobalCardScan(BizTagCardScanEvent event);
    bool scanRegistered() const { return _registration != nullptr; }
    void showDetailSheet();
    MobileSheetOverlay* detailSheet() const { return _sheet.data(); }

    QPushButton* collapsedButton() const { return _collapsedButton; }
    BizTagBinderMobilePanel* panel() const { return _panel; }
    QFrame* compactBox() const { return _compactBox; }
    QLabel* compactText() const { return _compactText; }
    QLabel* compactTotal() const { return _compactTotal; }
    QToolButton* moreButton() const { return _moreButton; }

protected:
    void mousePressEvent(class QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void takeController(BizTagBinderController* controller);
    void configureController();
    void applyInitialSplitIfNeeded();
    void loadValidNodeTaskIds();
    void syncGlobalCardScanConsumer();
    void runAfterFrame(std::function<void()> action, bool coalesce = false);
    void redraw();
    static QCoro::Task<bool> consumeScan(QPointer<BizTagBinderMobile> self, BizTagCardScanEvent event);
    static QCoro::Task<> awaitNodeTasks(QPointer<BizTagBinderMobile> self, QString nodeId,
                                        QFuture<std::optional<JsonArray>> load);

    BizTagBinderMobileServices _services;
    BizTagBinderOptions _options;
    QPointer<BizTagBinderController> _controller;
    std::unique_ptr<BizTagBinderController> _ownedController;
    QMetaObject::Connection _controllerConnection;
    BizTagDeferredRunner* _runner = nullptr;
    std::unique_ptr<BizTagCardScanRegistration> _registration;
    BizTagCardScanBLoC* _registeredHub = nullptr;
    std::optional<QString> _requestedNodeId;
    bool _expanded = false;
    bool _initialSplitApplied = false;

    QPushButton* _collapsedButton = nullptr;
    BizTagBinderMobilePanel* _panel = nullptr;
    QFrame* _compactBox = nullptr;
    QLabel* _compactIcon = nullptr;
    QLabel* _compactText = nullptr;
    QLabel* _compactTotal = nullptr;
    QLabel* _compactBusy = nullptr;
    QToolButton* _moreButton = nullptr;
    QPointer<MobileSheetOverlay> _sheet;
    QPointer<BizTagBinderMobilePanel> _sheetPanel;
};

// The open mobile panel: a titled section with its header actions, the overflow banner,
// the split source, "拆分"/"重算", the manual input and one entry per tag.
class BizTagBinderMobilePanel : public QWidget {
    Q_OBJECT
public:
    BizTagBinderMobilePanel(BizTagBinderMobile& binder, bool inSheet, QWidget* parent = nullptr);

    void redraw();
    void toggleManualInput();
    bool manualInputShown() const { return _manualShown; }
    void focusManualInput();
    void clearManualInput();

    QLabel* title() const;
    QWidget* overflowBanner() const { return _overflow; }
    QWidget* splitCard() const { return _splitCard; }
    QToolButton* manualButton() const { return _manualButton; }
    QToolButton* infoButton() const { return _infoButton; }
    QToolButton* collapseButton() const { return _collapse; }
    QPushButton* splitButton() const { return _splitButton; }
    QPushButton* recalculateButton() const { return _recalcButton; }
    TextInputMobile* manualInput() const { return _manualInput; }
    QPushButton* manualAddButton() const { return _manualAdd; }
    const std::vector<class BizTagBinderMobileTagItem*>& items() const { return _items; }

private:
    void rebuildSplitCard();
    void rebuildItems();
    QString itemsSignature() const;

    BizTagBinderMobile& _binder;
    bool _inSheet;
    bool _manualShown = false;
    class InwarehsMobileCard* _card = nullptr;
    QToolButton* _infoButton = nullptr;
    QToolButton* _manualButton = nullptr;
    QToolButton* _collapse = nullptr;
    QWidget* _overflow = nullptr;
    QWidget* _splitCard = nullptr;
    QPushButton* _splitButton = nullptr;
    QPushButton* _recalcButton = nullptr;
    QWidget* _manualRow = nullptr;
    TextInputMobile* _manualInput = nullptr;
    QPushButton* _manualAdd = nullptr;
    QWidget* _itemsBox = nullptr;
    std::vector<BizTagBinderMobileTagItem*> _items;
    QString _itemsSignature;
    // Per tag: the waiting value last seen and whether the prompt shows; the prompt stays
    // off after a tap until the controller's waiting value changes.
    QHash<QString, std::pair<bool, bool>> _prompts;
};

// One bound tag on the phone: name, warning banner, quantity and shelf; no printing.
class BizTagBinderMobileTagItem : public QFrame {
    Q_OBJECT
public:
    BizTagBinderMobileTagItem(BizTagBinderMobile& binder, int index, bool showPrompt,
                              std::function<void()> onAcknowledged, QWidget* parent = nullptr);

    bool showsReinputPrompt() const { return _cover != nullptr; }
    void acknowledgeReinput();

    QLabel* nameLabel() const { return _name; }
    QLabel* warningBanner() const { return _banner; }
    QToolButton* removeButton() const { return _remove; }
    DecimalBox* quantityBox() const { return _quantity; }
    QWidget* cover() const { return _cover.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BizTagBinderMobile& _binder;
    BizTagRef _tag;
    std::function<void()> _onAcknowledged;
    QLabel* _name = nullptr;
    QLabel* _banner = nullptr;
    QToolButton* _remove = nullptr;
    QFrame* _quantityRow = nullptr;
    DecimalBox* _quantity = nullptr;
    QPointer<QWidget> _cover;
};
