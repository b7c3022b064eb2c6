#include "components/desktop/product/view/product_view_content.h"

#include "components/desktop/product/drawer/drawer_tab.h"
#include "components/desktop/product/editor_interaction/node_editor_interaction.h"
#include "components/desktop/product/graph/factory_schedule_controller.h"
#include "components/desktop/product/graph/work_panel.h"
#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/product_button_panel.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "utils/detached_task.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr double kProductViewSideWidth = 340;

}  // namespace

ProductViewContent::ProductViewContent(ProductViewState& state, QWidget* parent)
    : QWidget(parent), _state(state) {
    setObjectName(QStringLiteral("product-view-content"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _pages = new QStackedWidget(this);
    column->addWidget(_pages, 1);

    _tabStrip = new QWidget(this);
    _tabStrip->setObjectName(QStringLiteral("product-tab-strip"));
    _tabStrip->setStyleSheet(
        QStringLiteral("#product-tab-strip{background:#F2F4F7;border-top:1px solid #E4E7EC;}"
                       "QTabBar::tab{min-width:80px;max-width:240px;padding:6px 12px;}"
                       "QTabBar::tab:selected{background:white;}"));
    auto* strip = new QHBoxLayout(_tabStrip);
    strip->setContentsMargins(10, 0, 10, 0);
    auto* lead = new QLabel(QStringLiteral("最近打开："), _tabStrip);
    lead->setStyleSheet(QStringLiteral("color:#667085;"));
    strip->addWidget(lead);
    _tabs = new QTabBar(_tabStrip);
    _tabs->setObjectName(QStringLiteral("product-tabs"));
    _tabs->setMovable(true);
    _tabs->setExpanding(false);
    _tabs->setDrawBase(false);
    _tabs->setElideMode(Qt::ElideRight);
    strip->addWidget(_tabs, 1);
    auto* clear = new QPushButton(QStringLiteral("清空"), _tabStrip);
    clear->setObjectName(QStringLiteral("clear-tabs"));
    clear->setFlat(true);
    clear->setStyleSheet(QStringLiteral("color:#3780F4;"));
    strip->addWidget(clear);
    column->addWidget(_tabStrip);

    connect(clear, &QPushButton::clicked, this, [this] { _state.cleanItemList(); });
    connect(_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index < int(_state.itemList().size()))
            _state.limitCurItemVo(_state.itemList()[size_t(index)]);
    });
    connect(_tabs, &QTabBar::tabMoved, this, [this](int from, int to) {
        if (_rebuilding)
            return;
        // The bar counts the target after the move; the state counts it before.
        _state.tabReorder(from, to > from ? to + 1 : to);
    });
    connect(_tabs, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (index >= 0 && index < int(_state.itemList().size()))
            _state.removeItemVo(_state.itemList()[size_t(index)]);
    });

    _buttonPanel = new ButtonPanel(_state, ProductButtonPanelPorts::app(), this);

    _side = new QFrame(this);
    _side->setObjectName(QStringLiteral("product-side-panel"));
    _side->setStyleSheet(
        QStringLiteral("#product-side-panel{background:white;border:1px solid #E4E7EC;"
                       "border-radius:10px;}"));
    auto* sideColumn = new QVBoxLayout(_side);
    sideColumn->addWidget(new ProductSidePanel(_state, _side));
    _sideAnimation = new QVariantAnimation(this);
    _sideAnimation->setDuration(240);
    _sideAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(_sideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _sideWidth = value.toDouble();
        layoutOverlays();
    });

    _shield = new QWidget(this);
    _shield->setObjectName(QStringLiteral("preview-shield"));
    _shield->setAttribute(Qt::WA_NoSystemBackground);
    _shield->hide();

    connect(&_state, &ProductViewState::changed, this, &ProductViewContent::rebuild);
    rebuild();
}

WorkPanel* ProductViewContent::currentPanel() const {
    return qobject_cast<WorkPanel*>(_pages->currentWidget());
}

bool ProductViewContent::blocksClipboardShortcut(const QWidget* focus) {
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            (qobject_cast<const QComboBox*>(w) && static_cast<const QComboBox*>(w)->isEditable()))
            return true;
    }
    return false;
}

void ProductViewContent::rebuild() {
    _rebuilding = true;
    const auto& items = _state.itemList();
    while (_tabs->count() > int(items.size()))
        _tabs->removeTab(_tabs->count() - 1);
    for (size_t i = 0; i < items.size(); ++i) {
        const QString title = items[i]->name.value_or(items[i]->id.value_or(QString()));
        if (int(i) >= _tabs->count())
            _tabs->addTab(title);
        else
            _tabs->setTabText(int(i), title);
        _tabs->setTabToolTip(int(i), title);
        _tabs->setTabData(int(i), items[i]->id.value_or(QString()));
    }
    int index = 0;
    const auto& cur = _state.curItemVo();
    if (cur) {
        auto found = std::find(items.begin(), items.end(), cur);
        index = found == items.end() ? -1 : int(found - items.begin());
    }
    if (index >= 0 && index < _tabs->count())
        _tabs->setCurrentIndex(index);
    _rebuilding = false;

    // One canvas per open product, kept while its tab stays open.
    if (cur && cur->id) {
        WorkPanel* panel = _panels.value(*cur->id);
        if (!panel) {
            panel = new WorkPanel(_state, cur->id, true, false, _pages);
            panel->setScheduleController(_schedule);
            _panels.insert(*cur->id, panel);
            _pages->addWidget(panel);
        }
        _pages->setCurrentWidget(panel);
    }
    for (auto it = _panels.begin(); it != _panels.end();) {
        const bool open =
            std::any_of(items.begin(), items.end(), [&](const auto& i) { return i->id == it.key(); });
        if (!open && (!cur || cur->id != it.key())) {
            delete it.value();
            it = _panels.erase(it);
        } else {
            ++it;
        }
    }

    const bool sideShown = cur && _state.sidebarVisible() && _state.mode() == 0;
    const double target = sideShown ? kProductViewSideWidth : 0;
    if (_sideAnimation->endValue().toDouble() != target ||
        _sideAnimation->state() == QAbstractAnimation::Stopped) {
        if (_sideWidth != target) {
            _sideAnimation->stop();
            _sideAnimation->setStartValue(_sideWidth);
            _sideAnimation->setEndValue(target);
            _sideAnimation->start();
        }
    }
    _side->setVisible(bool(cur));
    _shield->setVisible(_state.operationPreviewing());
    layoutOverlays();
}

void ProductViewContent::layoutOverlays() {
    const int w = width();
    const int side = int(_sideWidth);
    _buttonPanel->setGeometry(8, 8, std::max(0, w - side - 16), _buttonPanel->height());
    _buttonPanel->raise();
    const int stripHeight = _tabStrip->isVisible() ? _tabStrip->height() : 0;
    _side->setGeometry(w - side + 8, 8, int(kProductViewSideWidth) - 16,
                       std::max(0, height() - stripHeight - 16));
    _side->setVisible(side > 0 && _state.curItemVo());
    _side->raise();
    _shield->setGeometry(rect());
    _shield->raise();
}

void ProductViewContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOverlays();
}

void ProductViewContent::keyPressEvent(QKeyEvent* event) {
    // The editor keys act in structure mode only.
    if (_state.mode() == 1) {
        if (event->matches(QKeySequence::Copy)) {
            copyNodeIntent();
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            pasteNodeIntent();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            cancelNodeEditorIntent();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void ProductViewContent::setScheduleController(FactoryScheduleController* controller) {
    _schedule = controller;
    for (WorkPanel* panel : std::as_const(_panels))
        panel->setScheduleController(controller);
}

void ProductViewContent::copyNodeIntent() {
    if (_state.mode() != 1 || _state.editorInteraction().isSubmitting() ||
        blocksClipboardShortcut(QApplication::focusWidget()))
        return;
    _state.setCopyNode();
}

void ProductViewContent::pasteNodeIntent() {
    if (_state.mode() != 1 || _state.editorInteraction().isSubmitting() ||
        blocksClipboardShortcut(QApplication::focusWidget()))
        return;
    startDetached(_state.doPasteNode());
}

void ProductViewContent::cancelNodeEditorIntent() {
    if (_state.mode() != 1 || _state.editorInteraction().isSubmitting())
        return;
    if (_state.editorInteraction().phase() != NodeEditorPhase::idle)
        _state.cancelNodeEditorTask();
    else if (_state.curNodeVo())
        _state.setCurNodeVo(std::shared_ptr<NodeVo>());
}
