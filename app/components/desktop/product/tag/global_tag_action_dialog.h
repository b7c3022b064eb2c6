#pragma once

#include "components/desktop/product/tag/desktop_biz_tag_replacement_dialog.h"
#include "components/desktop/product/tag/desktop_change_shelf_dialog.h"
#include "components/desktop/product/tag/global_tag_action_state.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class BlocProvider;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The tag action dialog: what a read tag holds, the stock nodes from its node towards the
// finished product, and the next actions planned for it, each embedding its form; beside
// them the tag-level operations (shelf change, reset, replacement, process card).
class GlobalTagActionDialog : public QDialog {
    Q_OBJECT
public:
    static inline const char* const splitPreferenceKey = "biz_tag_default_split_enabled";

    // What the dialog reaches outside itself; fromApp() gives the app's.
    struct Services {
        GlobalTagLoadStockPath loadStockPath;
        // Confirms and posts the reset; true when it succeeded.
        std::function<QCoro::Task<bool>(QWidget* context, QString tagId)> resetTag;
        std::function<QCoro::Task<std::optional<DesktopChangeShelfResult>>(
            QWidget* context, std::vector<BizTagVo> tags, std::optional<QString> managedAreaId)>
            chooseShelf;
        std::function<QCoro::Task<CommonMessage>(QStringList shelfIds, QStringList tagIds)> updateShelf;
        std::function<QCoro::Task<std::optional<BizTagReplacementResult>>(QWidget* context, BizTagVo tag)>
            replaceTag;
        // The warehouse of a shelf of the local dictionary.
        std::function<std::optional<QString>(const QString& shelfId)> shelfWarehouse;
        // The flow or task form of an action; none: a placeholder saying it is not connected.
        std::function<QWidget*(const BizTagActionOption& option, const BizTagVo& tag, bool split,
                               QWidget* parent)>
            buildForm;
        // The "tag_node_process" templates of the signed-in user; empty when none.
        std::function<int()> processTemplateCount;
        // Opens the process card preview for the range.
        std::function<void(const BizTagVo& tag, const BizTagStockPath& path, const QString& fromId,
                           const QString& toId)>
            openProcessPreview;
        std::function<std::optional<bool>()> readDefaultSplit;
        std::function<void(bool)> storeDefaultSplit;

        static Services fromApp(QWidget* context);
    };

    GlobalTagActionDialog(BizTagVo tag, Services services, QWidget* parent = nullptr);
    ~GlobalTagActionDialog() override;

    void setOnTagChanged(std::function<void(const BizTagVo& before, const BizTagVo& after)> handler) {
        _onTagChanged = std::move(handler);
    }
    void setReloadTag(std::function<QCoro::Task<BizTagVo>()> reload) { _reloadTag = std::move(reload); }

    // Loads the stock path and shows the tag; completes once the path has loaded or failed.
    QCoro::Task<> start();
    // true: an action completed; false: closed with the close button; none: dismissed.
    std::optional<bool> outcome() const { return _outcome; }
    void closeWith(std::optional<bool> outcome);

    GlobalTagActionState& state() { return _state; }
    void selectNode(const QString& nodeId);
    void selectAction(const BizTagActionOption& option);
    void setDefaultSplitEnabled(bool enabled);
    QCoro::Task<> resetTag();
    QCoro::Task<> replaceTag();
    QCoro::Task<> changeShelf();
    void openProcessPrintDialog();
    // The identity of the embedded form, empty when none is shown.
    QString formIdentity() const { return _formIdentity; }

    void reject() override;

private:
    // Redraws after the current event: a redraw replaces the controls whose signal asked for it.
    void scheduleRedraw();
    void redraw();
    QWidget* buildTagPanel(const BizTagActionPlan& plan, QWidget* parent);
    QWidget* buildNodeStrip(const BizTagActionPlan& plan, QWidget* parent);
    QWidget* buildActionRow(const BizTagActionPlan& plan, QWidget* parent);
    void placeForm();
    void fitHeight();
    QString productName() const;
    QString quantityText() const;
    std::optional<QString> managedAreaIdForTag(const BizTagVo& tag) const;

    GlobalTagActionState _state;
    Services _services;
    std::function<void(const BizTagVo&, const BizTagVo&)> _onTagChanged;
    std::function<QCoro::Task<BizTagVo>()> _reloadTag;
    std::optional<bool> _outcome;
    std::optional<QString> _loadFailure;
    bool _loading = true;
    bool _redrawPending = false;
    quint64 _pathGeneration = 0;
    QStackedWidget* _pages = nullptr;
    QWidget* _loadingView = nullptr;
    QLabel* _errorText = nullptr;
    QWidget* _errorView = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _formHost = nullptr;
    QPointer<QWidget> _form;
    QString _formIdentity;
};

// Shows the dialog for a loaded tag over `parent` (the app's root) and answers how it closed.
QCoro::Task<std::optional<bool>> showGlobalTagActionDialog(QPointer<QWidget> parent, BizTagVo tag);
