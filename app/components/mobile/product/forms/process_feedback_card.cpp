#include "components/mobile/product/forms/process_feedback_card.h"

#include "components/desktop/basic/dictionary/dictionary_combo_box.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/product/forms/flow_form_steps.h"
#include "components/desktop/product/forms/production_report_update_rows.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/decimal_box_mobile.h"
#include "components/mobile/common/form/text_input_mobile.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "model/basic/local/employe_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/dispatch/process_groups.h"
#include "utils/detached_task.h"

#include <QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QWidget* processFeedbackCardLabelled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label, box);
    caption->setStyleSheet(QStringLiteral("color:#64748B;font-size:13px"));
    column->addWidget(caption);
    field->setParent(box);
    column->addWidget(field);
    return box;
}

QWidget* processFeedbackCardStat(const QString& label, const QString& value, const QString& color,
                                 QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* caption = new QLabel(label, box);
    caption->setStyleSheet(QStringLiteral("color:#94A3B8;font-size:12px"));
    auto* text = new QLabel(value, box);
    text->setObjectName(QStringLiteral("processFeedbackStat"));
    text->setStyleSheet(QStringLiteral("color:%1;font-weight:bold").arg(color));
    column->addWidget(caption);
    column->addWidget(text);
    return box;
}

}  // namespace

namespace process_feedback_card {

QString title(const ProcessFeedbackVo& row) {
    return row.processParentId ? QStringLiteral("↳ ") + row.vname() + QStringLiteral(" (替代)") : row.vname();
}

bool reported(const ProcessFeedbackVo& row) {
    const bool employe = row.employeId && !row.employeId->isEmpty();
    return employe &&
           (row.number.value_or(Decimal()) != Decimal() || row.badNumber.value_or(Decimal()) != Decimal());
}

QString headerText(const std::vector<qint64>& groups, std::optional<qint64> groupNo, int rowCount) {
    const QString count = QString::number(rowCount) + QStringLiteral(" 道工序");
    if (groups.size() <= 1)
        return count;
    return ProcessGroups::processGroupLabel(groupNo) + QStringLiteral(" · ") + count;
}

QString countText(const std::optional<Decimal>& value) {
    return value ? value->round(4).toString() : QString();
}

}  // namespace process_feedback_card

// ---- the sheet ------------------------------------------------------------------------------

ProcessReportSheet::ProcessReportSheet(ProcessFeedbackCardConfig& config, int index, QString title,
                                       QWidget* parent)
    : QWidget(parent), _config(config), _index(index) {
    setObjectName(QStringLiteral("processReportSheet"));
    const ProcessFeedbackVo& current = *row();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 16);
    root->setSpacing(12);

    auto* head = new QHBoxLayout();
    auto* heading = new QLabel(this);
    heading->setTextFormat(Qt::RichText);
    heading->setText(QStringLiteral("<b>报工录入</b><span style=\"color:#94A3B8\">（%1）</span>")
                         .arg(title.toHtmlEscaped()));
    head->addWidget(heading, 1);
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("processReportSheetClose"));
    _close->setText(QStringLiteral("✕"));
    _close->setAutoRaise(true);
    connect(_close, &QToolButton::clicked, this, &ProcessReportSheet::closeRequested);
    head->addWidget(_close);
    root->addLayout(head);

    BaseLocalSelectOptions employe;
    employe.value = current.employeId;
    const std::optional<QString> type = current.employeTypeId;
    employe.voTest = [type](const BasicLocalVoPtr& record) {
        return record && select_master_data::employeMatches(*record, type, std::nullopt, std::nullopt);
    };
    employe.onChanged = [this](const BasicLocalVoPtr& choice) {
        if (ProcessFeedbackVo* edited = row())
            edited->employeId = choice ? choice->id : std::nullopt;
    };
    auto* employeSelect =
        new BaseLocalSelect(QStringLiteral("员工"), QStringLiteral("employe"), std::move(employe));
    employeSelect->setObjectName(QStringLiteral("processReportSheetEmploye"));
    root->addWidget(processFeedbackCardLabelled(QStringLiteral("选择员工"), employeSelect, this));

    auto* counts = new QHBoxLayout();
    DecimalBoxMobileConfig good;
    good.value = current.number;
    good.precision = 6;
    good.clearButton = true;
    good.onChanged = [this](const std::optional<Decimal>& value) {
        if (!_config.feedbackRows)
            return;
        const FlowFormRedraw redraw =
            FlowFormSteps::balanceQuantity(*_config.feedbackRows, _index, value, _config.hasGroup,
                                           _config.reportNumber, FlowFormBalanceCopy::ProcessCard);
        if (redraw == FlowFormRedraw::SheetAndCard)
            refreshCounts();
    };
    _good = new DecimalBoxMobile(std::move(good));
    _good->setObjectName(QStringLiteral("processReportSheetGood"));
    counts->addWidget(processFeedbackCardLabelled(QStringLiteral("合格数"), _good, this), 1);
    DecimalBoxMobileConfig bad;
    bad.value = current.badNumber;
    bad.precision = 6;
    bad.onChanged = [this](const std::optional<Decimal>& value) {
        ProcessFeedbackVo* edited = row();
        if (!edited)
            return;
        edited->badNumber = value;
        if (value && *value > Decimal(0))
            edited->type = 1;
    };
    _bad = new DecimalBoxMobile(std::move(bad));
    _bad->setObjectName(QStringLiteral("processReportSheetBad"));
    counts->addWidget(processFeedbackCardLabelled(QStringLiteral("不良数"), _bad, this), 1);
    root->addLayout(counts);

    auto* defect = new StockTypeCommboBox(current.type.value_or(0), [this](qint64 value) {
        if (ProcessFeedbackVo* edited = row())
            edited->type = value;
    });
    defect->setObjectName(QStringLiteral("processReportSheetType"));
    root->addWidget(processFeedbackCardLabelled(QStringLiteral("不良类型"), defect, this));

    auto* extra = new QHBoxLayout();
    DecimalBoxMobileConfig duration;
    duration.value = current.duration;
    duration.precision = 4;
    duration.onChanged = [this](const std::optional<Decimal>& value) {
        if (ProcessFeedbackVo* edited = row())
            edited->duration = value;
    };
    auto* durationBox = new DecimalBoxMobile(std::move(duration));
    durationBox->setObjectName(QStringLiteral("processReportSheetDuration"));
    extra->addWidget(processFeedbackCardLabelled(QStringLiteral("时长"), durationBox, this), 1);
    TextInputMobileConfig memo;
    memo.text = current.memo;
    memo.hintText = QStringLiteral("选填");
    memo.onChanged = [this](const QString& text) {
        if (ProcessFeedbackVo* edited = row())
            edited->memo = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    auto* memoInput = new TextInputMobile(std::move(memo));
    memoInput->setObjectName(QStringLiteral("processReportSheetMemo"));
    extra->addWidget(processFeedbackCardLabelled(QStringLiteral("备注"), memoInput, this), 2);
    root->addLayout(extra);

    if (_config.hasProductPriceW) {
        auto* wages = new QHBoxLayout();
        const auto wage = [this](const std::optional<Decimal>& value, const std::optional<Decimal>& reference,
                                 std::optional<Decimal> ProcessFeedbackVo::*field, const QString& name) {
            DecimalBoxMobileConfig config;
            config.value = value;
            config.precision = 6;
            ProcessFeedbackVo placeholder;
            placeholder.referenceUnitPrice = reference;
            config.placeholder = ProductionReportUpdateRows::wagePlaceholder(placeholder);
            config.onChanged = [this, field](const std::optional<Decimal>& typed) {
                if (ProcessFeedbackVo* edited = row())
                    edited->*field = typed;
            };
            auto* box = new DecimalBoxMobile(std::move(config));
            box->setObjectName(name);
            return box;
        };
        wages->addWidget(processFeedbackCardLabelled(
                             QStringLiteral("工价"),
                             wage(current.singlePrice, current.referenceUnitPrice,
                                  &ProcessFeedbackVo::singlePrice, QStringLiteral("processReportSheetPrice")),
                             this),
                         1);
        wages->addWidget(
            processFeedbackCardLabelled(
                QStringLiteral("不良工价"),
                wage(current.badSinglePrice, current.referenceUnacceptedUnitPrice,
                     &ProcessFeedbackVo::badSinglePrice, QStringLiteral("processReportSheetBadPrice")),
                this),
            1);
        root->addLayout(wages);
    }
    root->addStretch(1);
    _save = new QPushButton(QStringLiteral("保存"), this);
    _save->setObjectName(QStringLiteral("processReportSheetSave"));
    _save->setFixedHeight(50);
    _save->setStyleSheet(QStringLiteral("QPushButton{background:#2563EB;color:white;border-radius:8px;}"));
    connect(_save, &QPushButton::clicked, this, &ProcessReportSheet::saveRequested);
    root->addWidget(_save);
}

ProcessFeedbackVo* ProcessReportSheet::row() const {
    if (!_config.feedbackRows || _index < 0 || _index >= static_cast<int>(_config.feedbackRows->size()))
        return nullptr;
    return &(*_config.feedbackRows)[static_cast<std::size_t>(_index)];
}

void ProcessReportSheet::refreshCounts() {
    if (const ProcessFeedbackVo* current = row()) {
        DecimalBoxMobileConfig good = _good->config();
        good.value = current->number;
        _good->setConfig(std::move(good));
    }
}

// ---- the card -------------------------------------------------------------------------------

ProcessFeedbackCard::ProcessFeedbackCard(ProcessFeedbackCardConfig config, QWidget* parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("processFeedbackCard"));
    rebuild();
}

void ProcessFeedbackCard::rebuild() {
    delete layout();
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    _tag = nullptr;
    _groupButton = nullptr;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const int count = _config.feedbackRows ? static_cast<int>(_config.feedbackRows->size()) : 0;
    if (count == 0)
        return;
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("processFeedbackPanel"));
    panel->setStyleSheet(QStringLiteral("#processFeedbackPanel{background:white;border-radius:12px;}"));
    outer->addWidget(panel);
    outer->addStretch(1);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 12, 14, 12);

    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("<b>加工人员</b>"), panel);
    title->setTextFormat(Qt::RichText);
    header->addWidget(title, 1);
    const QString tagText = process_feedback_card::headerText(_config.groups, _config.groupNo, count);
    if (_config.groups.size() <= 1) {
        _tag = new QLabel(tagText, panel);
        _tag->setObjectName(QStringLiteral("processFeedbackCount"));
        _tag->setStyleSheet(
            QStringLiteral("background:#EFF6FF;color:#2563EB;border-radius:8px;padding:2px 8px"));
        _tag->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        header->addWidget(_tag);
    } else {
        _groupButton = new QPushButton(tagText + QStringLiteral(" ▾"), panel);
        _groupButton->setObjectName(QStringLiteral("processFeedbackGroup"));
        _groupButton->setToolTip(QStringLiteral("选择工序组"));
        auto* menu = new QMenu(_groupButton);
        for (const qint64 group : _config.groups) {
            QAction* action = menu->addAction(
                group == 1 ? QStringLiteral("主工序") : QStringLiteral("替代工序") + QString::number(group));
            action->setCheckable(true);
            action->setChecked(_config.groupNo == group);
            connect(action, &QAction::triggered, this, [this, group] { chooseGroup(group); });
        }
        _groupButton->setMenu(menu);
        header->addWidget(_groupButton);
    }
    column->addLayout(header);
    auto* divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#E2E8F0"));
    column->addWidget(divider);
    _tiles = new QVBoxLayout();
    _tiles->setSpacing(8);
    for (int i = 0; i < count; ++i)
        _tiles->addWidget(buildTile(i));
    column->addLayout(_tiles);
}

QWidget* ProcessFeedbackCard::tile(int index) const {
    return findChild<QWidget*>(QStringLiteral("processFeedbackTile_%1").arg(index));
}

QWidget* ProcessFeedbackCard::buildTile(int index) {
    const ProcessFeedbackVo& row = (*_config.feedbackRows)[static_cast<std::size_t>(index)];
    const bool done = process_feedback_card::reported(row);
    const bool required = row.processRequiredFlag == QStringLiteral("Y") && !row.processParentId;
    const QString name = process_feedback_card::title(row);
    auto* tile = new QPushButton(this);
    tile->setObjectName(QStringLiteral("processFeedbackTile_%1").arg(index));
    tile->setProperty("reported", done);
    tile->setStyleSheet(
        done ? QStringLiteral(
                   "#processFeedbackTile_%1{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;"
                   "text-align:left;}")
                   .arg(index)
             : QStringLiteral(
                   "#processFeedbackTile_%1{background:white;border:1px solid %2;border-radius:10px;"
                   "text-align:left;}")
                   .arg(index)
                   .arg(required ? QStringLiteral("#FECACA") : QStringLiteral("#BFDBFE")));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 10, 12, 10);
    auto* first = new QHBoxLayout();
    auto* chip = new QLabel(tile);
    chip->setObjectName(QStringLiteral("processFeedbackTitle"));
    chip->setTextFormat(Qt::RichText);
    chip->setText(
        (required && !done ? QStringLiteral("<span style=\"color:#EF4444\">* </span>") : QString()) +
        name.toHtmlEscaped());
    chip->setStyleSheet(
        done ? QStringLiteral("background:#E2E8F0;border-radius:6px;padding:2px 6px")
             : QStringLiteral("background:#DBEAFE;color:#1D4ED8;border-radius:6px;padding:2px 6px"));
    first->addWidget(chip);
    first->addWidget(new ShowEmployeType(row.employeTypeId, {}, tile));
    first->addStretch(1);
    auto* mark = new QLabel(done ? QStringLiteral("✔") : QStringLiteral("›"), tile);
    mark->setObjectName(QStringLiteral("processFeedbackMark"));
    mark->setStyleSheet(done ? QStringLiteral("color:#16A34A;font-size:16px")
                             : QStringLiteral("color:#2563EB;font-size:18px"));
    first->addWidget(mark);
    column->addLayout(first);
    if (done) {
        auto* second = new QHBoxLayout();
        auto* employe = new ShowEmploye(row.employeId, {}, tile);
        auto* who = new QWidget(tile);
        auto* whoColumn = new QVBoxLayout(who);
        whoColumn->setContentsMargins(0, 0, 0, 0);
        auto* whoLabel = new QLabel(QStringLiteral("加工人"), who);
        whoLabel->setStyleSheet(QStringLiteral("color:#94A3B8;font-size:12px"));
        whoColumn->addWidget(whoLabel);
        employe->setParent(who);
        whoColumn->addWidget(employe);
        second->addWidget(who, 1);
        second->addWidget(
            processFeedbackCardStat(QStringLiteral("合格数"), process_feedback_card::countText(row.number),
                                    QStringLiteral("#16A34A"), tile),
            1);
        const bool bad = row.badNumber && *row.badNumber > Decimal(0);
        second->addWidget(
            processFeedbackCardStat(QStringLiteral("不良数"), process_feedback_card::countText(row.badNumber),
                                    bad ? QStringLiteral("#DC2626") : QStringLiteral("#334155"), tile),
            1);
        column->addLayout(second);
    } else {
        auto* hint = new QLabel(QStringLiteral("✎ <i>点击报工...</i>"), tile);
        hint->setObjectName(QStringLiteral("processFeedbackHint"));
        hint->setTextFormat(Qt::RichText);
        hint->setStyleSheet(QStringLiteral("color:#94A3B8"));
        column->addWidget(hint);
    }
    tile->setMinimumHeight(done ? 84 : 66);
    QPointer<ProcessFeedbackCard> self(this);
    connect(tile, &QPushButton::clicked, this, [self, index] {
        if (self)
            startDetached(self->openSheet(index));
    });
    return tile;
}

void ProcessFeedbackCard::chooseGroup(qint64 groupNo) {
    if (_config.onGroupSelected)
        _config.onGroupSelected(groupNo);
}

QCoro::Task<> ProcessFeedbackCard::openSheet(int index) {
    if (!_config.feedbackRows || index < 0 || index >= static_cast<int>(_config.feedbackRows->size()) ||
        _sheet)
        co_return;
    QPointer<ProcessFeedbackCard> self(this);
    const QString title =
        process_feedback_card::title((*_config.feedbackRows)[static_cast<std::size_t>(index)]);
    MyModalBottomSheetOptions options;
    options.perheight = 0.85;
    options.backgroundColor = QColor(Qt::white);
    ModalBottomSheetRoute::Builder builder = [this, index, title](ModalBottomSheetRoute& route) -> QWidget* {
        auto* sheet = new ProcessReportSheet(_config, index, title);
        QPointer<ModalBottomSheetRoute> guard(&route);
        connect(sheet, &ProcessReportSheet::saveRequested, sheet, [guard] {
            if (guard)
                guard->pop(std::any(true));
        });
        connect(sheet, &ProcessReportSheet::closeRequested, sheet, [guard] {
            if (guard)
                guard->pop();
        });
        _sheet = sheet;
        return sheet;
    };
    auto* route = new ModalBottomSheetRoute(this, builder, std::move(options));
    QFuture<void> closed = route->poppedFuture();
    co_await closed;
    if (!self)
        co_return;
    _sheet = nullptr;
    // However the sheet closed, the rows go back: the form's material consumption must follow
    // the counts typed in it.
    rebuild();
    if (_config.onSaved && _config.feedbackRows)
        _config.onSaved(*_config.feedbackRows);
}
