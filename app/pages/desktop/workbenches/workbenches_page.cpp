#include "pages/desktop/workbenches/workbenches_page.h"

#include "components/desktop/common/clock_tween.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "pages/desktop/workbenches/expander.h"
#include "pages/desktop/workbenches/workbenches_logic.h"
#include "pages/desktop/workbenches/workbenches_table.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "state/bloc_provider.h"
#include "utils/app_clock.h"

#include <QResizeEvent>

namespace {

// Until the pending-process table is built in, its frame stands empty.
QWidget* workbenchesPageEmptyTable(QWidget* parent, std::function<void()> close, AppClock& clock) {
    MyExpanderConfig frame;
    frame.screen = ScreenExpander::tableExpander;
    frame.title = QStringLiteral("待派工序");
    frame.constrained = true;
    frame.onClose = std::move(close);
    frame.onRefresh = []() -> QCoro::Task<> { co_return; };
    frame.clock = &clock;
    auto* panel = new MyExpander(std::move(frame), parent);
    panel->setBody(new QWidget(panel), {});
    return panel;
}

}  // namespace

WorkbenchesPagePorts WorkbenchesPagePorts::app(BlocProvider& provider) {
    WorkbenchesPagePorts ports;
    ports.card = WorkbenchesCardPorts::app(provider);
    ports.clock = &AppClock::system();
    BlocProvider* p = &provider;
    ports.buildTable = [p](QWidget* parent, std::function<void()> close, WorkbenchesCard* grid) -> QWidget* {
        WorkbenchesTableConfig table;
        table.card = grid;
        table.constrained = true;
        table.onClose = std::move(close);
        table.provider = p;
        return new WorkbenchesTable(std::move(table), parent);
    };
    return ports;
}

WorkbenchesPage::WorkbenchesPage(WorkbenchesPagePorts ports, QWidget* parent)
    : QWidget(parent), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("workbenches-page"));
    if (!_ports.clock)
        _ports.clock = &AppClock::system();
    if (!_ports.card.clock)
        _ports.card.clock = _ports.clock;
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("workbenches-page-content"));

    VMSwitch::Config toggle;
    toggle.label = QStringLiteral("待派工序");
    toggle.offLabel = QStringLiteral("待派工序");
    toggle.onChanged = [this](bool on) { setPending(on); };
    _switch = new VMSwitch(toggle);
    _switch->setObjectName(QStringLiteral("workbenches-pending-switch"));

    WorkbenchesCardOptions options;
    options.width = 1904;
    options.constrained = true;
    options.headerActions = _switch;
    options.compact = false;
    QPointer<WorkbenchesPage> self(this);
    options.reloadTable = [self]() -> QCoro::Task<> {
        // Until the table is built in there is nothing to reload.
        if (self)
            if (auto* table = qobject_cast<WorkbenchesTable*>(self->_table.data()))
                table->dataSource()->refreshDatasource();
        co_return;
    };
    _card = new WorkbenchesCard(std::move(options), _ports.card, _content);
    _slide = new ClockTween(*_ports.clock, 0, this);
    _slide->setCurve(QEasingCurve::InOutCubic);
    connect(_slide, &ClockTween::valueChanged, this, [this] { place(); });
    connect(_slide, &ClockTween::finished, this, [this] { place(); });
}

WorkbenchesPage::~WorkbenchesPage() = default;

void WorkbenchesPage::registerRoute(RoutePageRegistry& screens) {
    screens.registerScreen(QStringLiteral("WorkbenchesPage"), [](const RoutePageContext&, QWidget* parent) {
        return static_cast<QWidget*>(new WorkbenchesPage(WorkbenchesPagePorts::app(BlocProvider::of(parent)), parent));
    });
}

double WorkbenchesPage::slide() const {
    return _slide->eased();
}

void WorkbenchesPage::setPending(bool value) {
    if (value && !_table) {
        QPointer<WorkbenchesPage> self(this);
        auto close = [self] {
            if (self)
                self->setPending(false);
        };
        _table = _ports.buildTable ? _ports.buildTable(_content, close, _card)
                                   : workbenchesPageEmptyTable(_content, close, *_ports.clock);
        _table->setObjectName(_table->objectName().isEmpty() ? QStringLiteral("workbenches-table")
                                                             : _table->objectName());
    }
    _pending = value;
    // The switch and the table's close button lead here; the switch follows the close button.
    if (_switch->keptValue() != value) {
        VMSwitch::Config toggle;
        toggle.value = value;
        toggle.label = QStringLiteral("待派工序");
        toggle.offLabel = QStringLiteral("待派工序");
        toggle.onChanged = [this](bool on) { setPending(on); };
        _switch->setConfig(toggle);
    }
    _card->setCompact(value);
    _slide->animateTo(value ? 1.0 : 0.0, std::chrono::milliseconds(workbenches::kPanelAnimationMs));
    place();
}

void WorkbenchesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void WorkbenchesPage::place() {
    // 20 r left and right, 10 r top and bottom.
    const QRect inner = rect().adjusted(20, 10, -20, -10);
    _content->setGeometry(inner);
    const double H = inner.height();
    const double W = inner.width();
    const double v = _slide->eased();
    const int gridHeight = int(std::lround(workbenches::gridHeight(H, v)));
    _card->setGeometry(0, 0, int(W), gridHeight);
    if (!_table)
        return;
    _table->setGeometry(0, gridHeight + 10, int(W), int(std::lround(workbenches::tableHeight(H))));
    // Offstage while fully hidden; no keyboard focus while the switch is off.
    _table->setVisible(v > 0);
    _table->setEnabled(_pending);
}
