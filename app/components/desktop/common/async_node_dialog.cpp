#include "components/desktop/common/async_node_dialog.h"

#include "components/desktop/common/dialog_chrome.h"
#include "utils/detached_task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

AsyncNodeDialog::AsyncNodeDialog(AsyncNodeDialogServices services, QWidget* parent)
    : QFrame(parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("asyncNodeDialog"));
    setMaximumSize(400, 500);
    setStyleSheet(QStringLiteral("#asyncNodeDialog { background: white; border-radius: 6px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    CommonDialogTitle::Config title;
    title.title = QStringLiteral("产品同步");
    column->addWidget(new CommonDialogTitle(title, this));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    _list = new QVBoxLayout(content);
    _list->setContentsMargins(16, 8, 16, 8);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    _footer = new CommonDialogButton({}, this);
    column->addWidget(_footer);
    rebuild();
}

QPushButton* AsyncNodeDialog::syncAllButton() const {
    return _footer->submitButton();
}

void AsyncNodeDialog::rebuild() {
    while (QLayoutItem* it = _list->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    _rowButtons.clear();
    for (const NodeChangeNotifyVo& row : _rows) {
        auto* line = new QFrame();
        line->setObjectName(QStringLiteral("asyncNodeRow"));
        line->setStyleSheet(QStringLiteral("#asyncNodeRow { border-bottom: 1px solid #D1D5DB; }"));
        auto* layout = new QHBoxLayout(line);
        const QString itemId = row.itemId.value_or(QString());
        auto* name = new QLabel(_services.itemName ? _services.itemName(itemId) : QString(), line);
        name->setStyleSheet(QStringLiteral("font-weight: 600;"));
        layout->addWidget(name, 1);
        auto* sync = new QPushButton(QStringLiteral("同步"), line);
        sync->setObjectName(QStringLiteral("asyncNodeRowSync"));
        sync->setFlat(true);
        sync->setEnabled(_services.canSync);
        connect(sync, &QPushButton::clicked, this, [this, itemId] { startDetached(this->sync(itemId)); });
        layout->addWidget(sync);
        _list->addWidget(line);
        _rowButtons.append(sync);
    }
    _list->addStretch(1);
    CommonDialogButton::Config footer;
    footer.submitText = QStringLiteral("全部同步");
    if (_services.canSync && !_loading && !_rows.isEmpty())
        footer.onSubmit = [this] { startDetached(sync(std::nullopt)); };
    _footer->setConfig(footer);
}

QCoro::Task<> AsyncNodeDialog::selectList() {
    QPointer<AsyncNodeDialog> self(this);
    if (_loading) {
        _reloadPending = true;
        co_return;
    }
    _loading = true;
    rebuild();
    auto load = _services.loadList;  // kept alive for the coroutine even if the dialog goes
    try {
        do {
            _reloadPending = false;
            auto request = load();
            const std::optional<QList<NodeChangeNotifyVo>> rows = co_await std::move(request);
            if (!self)
                co_return;
            if (rows) {
                _rows = *rows;
                rebuild();
                if (_services.setPendingCount)
                    _services.setPendingCount(_rows.size());
            }
        } while (_reloadPending);
    } catch (...) {
        // A failing read must not leave the dialog loading for ever.
        if (self) {
            self->_loading = false;
            self->rebuild();
        }
        throw;
    }
    _loading = false;
    rebuild();
}

QCoro::Task<> AsyncNodeDialog::sync(std::optional<QString> itemId) {
    if (!_services.canSync || !_services.confirmAndSync)
        co_return;
    QPointer<AsyncNodeDialog> self(this);
    auto confirm = _services.confirmAndSync;
    auto request = confirm(std::move(itemId));
    const std::optional<CommonMessage> reply = co_await std::move(request);
    if (!self || !reply || !reply->success)
        co_return;
    auto reload = selectList();
    co_await std::move(reload);
}
