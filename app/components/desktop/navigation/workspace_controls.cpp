#include "components/desktop/navigation/workspace_controls.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QVBoxLayout>

// ---- WorkspaceControlSource --------------------------------------------------------

WorkspaceControlSource::WorkspaceControlSource(DesktopWorkspaceOwner* owner, WorkspaceDialogHandle* dialog,
                                               bool enabled)
    : _owner(owner), _dialog(dialog), _hasDialog(dialog != nullptr), _enabled(enabled) {}

WorkspaceControlSourcePtr WorkspaceControlSource::withEnabled(bool enabled) const {
    auto made = std::make_shared<WorkspaceControlSource>(_owner.data(), _dialog.data(), _enabled && enabled);
    made->_hasDialog = _hasDialog;
    return made;
}

bool WorkspaceControlSource::alive() const {
    if (!_owner || _owner->retired() || !_owner->mounted())
        return false;
    if (_hasDialog)
        return _dialog && _dialog->isAlive();
    return true;
}

bool WorkspaceControlSource::interactive() const {
    if (!_enabled || !alive())
        return false;
    if (_hasDialog)
        return _dialog->visible();
    return _owner->pageVisible();
}

bool WorkspaceControlSource::sameOwnerAndDialog(const WorkspaceControlSource& other) const {
    return _owner == other._owner && _dialog == other._dialog && _hasDialog == other._hasDialog;
}

// ---- DesktopWorkspaceControls ------------------------------------------------------

DesktopWorkspaceControls::DesktopWorkspaceControls(WorkspaceControlSourcePtr source, bool enabled,
                                                   QWidget* parent)
    : QWidget(parent), _source(std::move(source)), _enabled(enabled) {
    setObjectName(QStringLiteral("workspaceControls"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void DesktopWorkspaceControls::setSource(WorkspaceControlSourcePtr source) {
    if (source == _source)
        return;
    _source = std::move(source);
    Q_EMIT changed();
}

void DesktopWorkspaceControls::setControlsEnabled(bool enabled) {
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    Q_EMIT changed();
}

void DesktopWorkspaceControls::setChild(QWidget* child) {
    _child = child;
    layout()->addWidget(child);
}

DesktopWorkspaceControls* DesktopWorkspaceControls::forPage(QWidget* parent) {
    auto* controls = new DesktopWorkspaceControls({}, true, parent);
    controls->setObjectName(QStringLiteral("pageControls"));
    controls->followScope();
    return controls;
}

DesktopWorkspaceControls* DesktopWorkspaceControls::wrapPage(QWidget* page, QWidget* parent) {
    DesktopWorkspaceControls* controls = forPage(parent);
    controls->setChild(page);
    return controls;
}

void DesktopWorkspaceControls::followScope() {
    DesktopWorkspaceScope* scope = DesktopWorkspaceScope::nearest(this);
    const auto refresh = [this, scope = QPointer<DesktopWorkspaceScope>(scope)] {
        DesktopWorkspaceOwner* owner = scope ? scope->owner() : nullptr;
        if (!owner) {
            setSource({});
            return;
        }
        if (!_source || _source->owner() != owner)
            setSource(std::make_shared<WorkspaceControlSource>(owner, nullptr, true));
    };
    if (scope)
        connect(scope, &DesktopWorkspaceScope::ownerReplaced, this, refresh);
    refresh();
}

DesktopWorkspaceControls* DesktopWorkspaceControls::nearest(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* controls = qobject_cast<const DesktopWorkspaceControls*>(w))
            return const_cast<DesktopWorkspaceControls*>(controls);
    }
    return nullptr;
}

WorkspaceControlSourcePtr DesktopWorkspaceControls::maybeOf(const QWidget* context) {
    DesktopWorkspaceControls* controls = nearest(context);
    if (WorkspaceDialogHandle* dialog = WorkspaceDialogScope::maybeOf(context)) {
        return std::make_shared<WorkspaceControlSource>(dialog->owner(), dialog,
                                                        controls ? controls->controlsEnabled() : true);
    }
    if (controls && controls->source())
        return controls->source()->withEnabled(controls->controlsEnabled());
    return {};
}

// ---- WorkspaceControlState ---------------------------------------------------------

WorkspaceControlState::WorkspaceControlState(QWidget* control, std::function<void()> conceal)
    : QObject(control), _control(control), _conceal(std::move(conceal)) {
    control->installEventFilter(this);
    _constructing = true;
    didChangeDependencies();
    _constructing = false;
}

WorkspaceControlState::~WorkspaceControlState() {
    unbind();
    disconnect(_controlsConnection);
    ++_generation;
}

bool WorkspaceControlState::controlInteractive() const {
    if (!isWidgetMounted(_control))
        return false;
    return _source ? _source->interactive() : true;
}

std::function<bool()> WorkspaceControlState::captureControlRequest() {
    QPointer<WorkspaceControlState> self(this);
    const int generation = _generation;
    WorkspaceControlSourcePtr source = _source;
    return [self, generation, source] {
        if (!self || !isWidgetMounted(self->_control) || self->_generation != generation)
            return false;
        if (static_cast<bool>(source) != static_cast<bool>(self->_source))
            return false;
        if (source && !source->sameOwnerAndDialog(*self->_source))
            return false;
        return self->controlInteractive();
    };
}

void WorkspaceControlState::didChangeDependencies() {
    // Follow the nearest controls: a new source or enabled flag there rebinds us.
    DesktopWorkspaceControls* controls = DesktopWorkspaceControls::nearest(_control);
    if (controls != _controls) {
        disconnect(_controlsConnection);
        _controls = controls;
        if (controls)
            _controlsConnection = connect(controls, &DesktopWorkspaceControls::changed, this,
                                          &WorkspaceControlState::didChangeDependencies);
    }
    WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(_control);
    const bool same = (!source && !_source) || (source && _source && source->sameOwnerAndDialog(*_source) &&
                                                source->enabled() == _source->enabled());
    if (same) {
        controlChanged();
        return;
    }
    unbind();
    ++_generation;
    bindTo(std::move(source));
    controlChanged();
}

void WorkspaceControlState::bindTo(WorkspaceControlSourcePtr source) {
    _source = std::move(source);
    if (!_source)
        return;
    if (DesktopWorkspaceOwner* owner = _source->owner())
        _sourceConnections << connect(owner, &DesktopWorkspaceOwner::changed, this,
                                      &WorkspaceControlState::controlChanged);
    if (WorkspaceDialogHandle* dialog = _source->dialog())
        _sourceConnections << connect(dialog, &WorkspaceDialogHandle::changed, this,
                                      &WorkspaceControlState::controlChanged);
}

void WorkspaceControlState::unbind() {
    for (const QMetaObject::Connection& c : _sourceConnections)
        disconnect(c);
    _sourceConnections.clear();
}

void WorkspaceControlState::controlChanged() {
    if (controlInteractive())
        return;
    if (_source && ((_source->owner() && !_source->owner()->interactive()) || !_source->owner() ||
                    !_source->alive() || !_source->enabled()))
        ++_generation;
    if (_conceal && !_constructing)
        _conceal();
}

bool WorkspaceControlState::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _control && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        didChangeDependencies();
    return QObject::eventFilter(watched, event);
}

// ---- executeWorkspaceControlRequest ------------------------------------------------

namespace workspace_controls_detail {

RequestWatch::RequestWatch(WorkspaceControlSourcePtr source)
    : _source(std::move(source)), _lost(std::make_shared<bool>(false)) {
    if (DesktopWorkspaceOwner* owner = _source->owner()) {
        std::weak_ptr<const WorkspaceControlSource> weak = _source;
        _connection = QObject::connect(owner, &DesktopWorkspaceOwner::changed, owner, [weak, lost = _lost] {
            auto source = weak.lock();
            if (!source || !source->owner() || !source->owner()->interactive() || !source->alive())
                *lost = true;
        });
    }
}

RequestWatch::~RequestWatch() {
    QObject::disconnect(_connection);
}

void requireFreshSource(const QPointer<QWidget>& context, const WorkspaceControlSource& source,
                        const RequestWatch& watch) {
    const auto stale = [] { return WorkspaceDialogUnavailable(WorkspaceDialogRejection::staleSource); };
    if (watch.lost() || !isWidgetMounted(context))
        throw stale();
    WorkspaceControlSourcePtr now = DesktopWorkspaceControls::maybeOf(context);
    if (!now || !source.owner() || now->owner() != source.owner() || !now->interactive())
        throw stale();
}

}  // namespace workspace_controls_detail

// ---- WorkspaceComboBox -------------------------------------------------------------

WorkspaceComboBox::WorkspaceComboBox(QWidget* parent)
    : QComboBox(parent), _state(new WorkspaceControlState(this, [this] { conceal(); })) {}

WorkspaceComboBox::~WorkspaceComboBox() {
    dropListRoute();
}

void WorkspaceComboBox::showPopup() {
    if (!_state->controlInteractive())
        return;
    if (!_listRoute) {
        if (Navigator* navigator = Navigator::of(this)) {
            auto* route = new PopupRoute(QStringLiteral("comboBoxList"), {}, true, Qt::transparent);
            _listRoute = route;
            navigator->push(route);
        }
    }
    QComboBox::showPopup();
    if (!_filterInstalled && view() && view()->window() != window()) {
        view()->window()->installEventFilter(this);
        _filterInstalled = true;
    }
}

void WorkspaceComboBox::hidePopup() {
    QComboBox::hidePopup();
    dropListRoute();
}

void WorkspaceComboBox::dropListRoute() {
    if (!_listRoute)
        return;
    NavigatorRoute* route = _listRoute;
    _listRoute = nullptr;
    if (Navigator* navigator = route->navigator())
        navigator->removeRoute(route);
}

bool WorkspaceComboBox::eventFilter(QObject* watched, QEvent* event) {
    // The list can close without hidePopup (a click outside it): its route goes with it.
    if (view() && watched == view()->window() && event->type() == QEvent::Hide)
        dropListRoute();
    return QComboBox::eventFilter(watched, event);
}

void WorkspaceComboBox::conceal() {
    const WorkspaceControlSourcePtr& source = _state->controlSource();
    if (!source)
        return;
    const bool lostPlace = (source->owner() && !source->owner()->interactive()) || !source->owner() ||
                           !source->alive() || !source->enabled();
    if (!lostPlace)
        return;
    if (listOpen() || (view() && view()->isVisible()))
        hidePopup();
    clearFocus();
}
