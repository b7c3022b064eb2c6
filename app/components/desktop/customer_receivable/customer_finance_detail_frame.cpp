#include "components/desktop/customer_receivable/customer_finance_detail_frame.h"

#include "components/common/customer_receivable/customer_finance_rules.h"
#include "components/desktop/customer_receivable/customer_finance_detail_blocks.h"
#include "utils/debug_print.h"
#include "utils/decimal.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

CustomerFinanceDetailFrame::CustomerFinanceDetailFrame(AppClock& clock, QWidget* parent)
    : QWidget(parent), _clock(clock) {
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(12, 8, 12, 8);
}

CustomerFinanceDetailFrame::~CustomerFinanceDetailFrame() = default;

QString CustomerFinanceDetailFrame::moneyOrMask(const std::optional<Decimal>& amount, bool visible) {
    return visible ? customerFinanceMoneyText(amount) : QStringLiteral("***");
}

void CustomerFinanceDetailFrame::handOver(const std::optional<QString>& previousId) {
    if (!_busy && documentId() != previousId) {
        _editing = false;
        _confirmingCancel = false;
        resetDraft();
    } else if (!_busy && !_editing) {
        resetDraft();
    }
    rebuild();
}

void CustomerFinanceDetailFrame::setBusy(bool busy) {
    if (_busy == busy)
        return;
    _busy = busy;
    rebuild();
}

void CustomerFinanceDetailFrame::refuse(const QString& message) {
    _validationMessage = message;
    rebuild();
}

void CustomerFinanceDetailFrame::startEdit() {
    if (_busy || !mayEdit())
        return;
    _editing = true;
    rebuild();
}

void CustomerFinanceDetailFrame::cancelEdit() {
    if (_busy)
        return;
    _editing = false;
    resetDraft();
    rebuild();
}

void CustomerFinanceDetailFrame::requestCancel() {
    if (_busy || !mayCancel())
        return;
    _confirmingCancel = true;
    rebuild();
}

void CustomerFinanceDetailFrame::backFromCancel() {
    if (_busy)
        return;
    _confirmingCancel = false;
    rebuild();
}

QCoro::Task<> CustomerFinanceDetailFrame::cancelDocument() {
    if (!mayCancel())
        return runWrite({}, false, true);
    return runWrite(cancelWrite(), false, true);
}

QCoro::Task<> CustomerFinanceDetailFrame::runWrite(std::function<QCoro::Task<bool>(QString id)> write,
                                                   bool endsEditing, bool closesConfirmation) {
    const std::optional<QString> id = documentId();
    if (_busy || !write || id.value_or(QString()).isEmpty())
        co_return;
    _validationMessage.reset();
    setBusy(true);
    bool done = false;
    QPointer<CustomerFinanceDetailFrame> self(this);
    try {
        auto writing = write(*id);
        done = co_await std::move(writing);
    } catch (...) {
        // The reply's own message was shown when it arrived.
        debugPrint(QStringLiteral("客户财务单据写入失败：") + describeError(std::current_exception()));
        done = false;
    }
    if (!self || documentId() != id)
        co_return;
    _busy = false;
    if (done && endsEditing)
        _editing = false;
    if (done && closesConfirmation)
        _confirmingCancel = false;
    rebuild();
    if (done) {
        if (const std::function<void()> after = mutated())
            after();
    }
}

void CustomerFinanceDetailFrame::rebuild() {
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    auto* content = new QWidget(this);
    _content = content;
    _layout->addWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (documentLoading()) {
        auto* ring = new QProgressBar(content);
        ring->setObjectName(QStringLiteral("detailPanelLoading"));
        ring->setRange(0, 0);
        ring->setTextVisible(false);
        ring->setMaximumWidth(120);
        layout->addWidget(ring, 0, Qt::AlignCenter);
        return;
    }
    QPointer<CustomerFinanceDetailFrame> self(this);
    DetailPanelHeaderConfig header;
    header.title = title();
    header.editing = _editing;
    header.busy = _busy;
    header.canEdit = mayEdit();
    header.canCancel = mayCancel();
    header.onEdit = [self] {
        if (self)
            self->startEdit();
    };
    header.onCancelEdit = [self] {
        if (self)
            self->cancelEdit();
    };
    header.onSave = [self] {
        if (self)
            startDetached(self->save());
    };
    header.onRequestCancel = [self] {
        if (self)
            self->requestCancel();
    };
    header.onPrint = printAction();
    layout->addWidget(buildDetailPanelHeader(header, content));
    if (_confirmingCancel) {
        layout->addWidget(buildInlineCancelConfirmationStrip(
            cancelQuestion(), _busy,
            [self] {
                if (self)
                    self->backFromCancel();
            },
            [self] {
                if (self)
                    startDetached(self->cancelDocument());
            },
            content));
    }
    if (_validationMessage)
        layout->addWidget(buildInlineValidationMessage(*_validationMessage, content));

    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("detailPanelBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(10);
    buildSections(body, sections);
    sections->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
}
