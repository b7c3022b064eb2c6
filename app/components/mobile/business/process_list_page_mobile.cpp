#include "components/mobile/business/process_list_page_mobile.h"

#include "components/common/creation_origin_badge/creation_origin_badge.h"
#include "components/common/search_data/search_data_holder.h"
#include "components/common/search_data/search_vo.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/navigation/navigator.h"
#include "components/mobile/allocation/alloc_card_pages.h"
#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/list/filters/date_between_filter.h"
#include "components/mobile/common/list/filters/dictionary_filter.h"
#include "components/mobile/common/list/filters/summary_field_filter.h"
#include "components/mobile/common/list/filters/text_full_filter.h"
#include "components/mobile/common/list/searches/item_search_re.h"
#include "components/mobile/common/list/searches/local_searches.h"
#include "components/mobile/common/list/searches/month_search.h"
#include "components/mobile/common/list/searches/search_widget.h"
#include "components/mobile/common/mobile_card_action_bar.h"
#include "components/mobile/history/change_log_page_mobile.h"
#include "dao/app_dio.h"
#include "dao/change_log_dao.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/dictionary_bloc.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_clock.h"
#include "utils/iso_date_time.h"
#include "utils/num_utils.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kFeedbackUtcOffset = 8 * 3600;

QString feedbackName(const QString& ns, const std::optional<QString>& id) {
    BlocProvider* provider = BlocProvider::instance();
    LocalBLoC* local = provider ? provider->local(ns) : nullptr;
    return local && id && !id->isEmpty() ? local->getVoName(id) : QString();
}

QString feedbackDicText(const QString& type, const QString& value) {
    BlocProvider* provider = BlocProvider::instance();
    return provider ? provider->dictionaryBLoC().getDicText(type, value) : QString();
}

QLabel* feedbackLabel(const QString& text, const QString& style, QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QFrame* feedbackCardFrame(QWidget* owner) {
    owner->setAttribute(Qt::WA_StyledBackground);
    auto* frame = new QFrame(owner);
    frame->setObjectName(QStringLiteral("feedbackCardFrame"));
    frame->setStyleSheet(QStringLiteral("QFrame#feedbackCardFrame{background:white;border-radius:10px;}"));
    auto* shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 24));
    frame->setGraphicsEffect(shadow);
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(12, 6, 12, 6);
    outer->addWidget(frame);
    return frame;
}

// A label over a value, the value given as text.
QWidget* feedbackDataColumn(const QString& label, QWidget* value, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(feedbackLabel(label, QStringLiteral("color:#909399;font-size:11px;"), box));
    value->setParent(box);
    column->addWidget(value);
    return box;
}

QWidget* feedbackDetailRow(const QString& label, QWidget* value, bool longText, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* caption = feedbackLabel(label, QStringLiteral("color:#909399;font-size:12px;"), row);
    caption->setFixedWidth(70);
    line->addWidget(caption, 0, longText ? Qt::AlignTop : Qt::AlignVCenter);
    value->setParent(row);
    if (auto* text = qobject_cast<QLabel*>(value)) {
        text->setWordWrap(longText);
        text->setAlignment(longText ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignRight | Qt::AlignVCenter);
    }
    line->addWidget(value, 1, longText ? Qt::AlignTop : Qt::AlignRight);
    return row;
}

}  // namespace

bool feedback_record::createdToday(const std::optional<QString>& createDate, const QDateTime& now) {
    if (!createDate || createDate->trimmed().isEmpty())
        return false;
    QDateTime at = QDateTime::fromString(createDate->trimmed(), Qt::ISODate);
    if (!at.isValid())
        at = QDateTime::fromString(createDate->trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        return false;
    // A zone-less server text is a UTC+08:00 time.
    const QDate day = at.timeSpec() == Qt::LocalTime ? at.date() : at.toOffsetFromUtc(kFeedbackUtcOffset).date();
    return day == now.toOffsetFromUtc(kFeedbackUtcOffset).date();
}

QString feedback_record::totalColor(const ProcessFeedbackVo& record) {
    return record.priceAmount.value_or(Decimal()) < Decimal() ? QStringLiteral("#F56C6C") : QStringLiteral("#06C1D4");
}

QSet<QString> feedback_record::summedFields(AppListScaffold& state) {
    return SummaryFieldSearchVo::valuesOf((*state.searchDataHolder())[QStringLiteral("groupFields")]);
}

// ---- FeedbackMonthCell -------------------------------------------------------------------

FeedbackMonthCell::FeedbackMonthCell(const std::optional<QString>& month, const std::optional<QString>& filledDate,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("feedbackMonthCell"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#feedbackMonthCell{background:#F5F5F5;border-radius:4px;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 2, 6, 2);
    column->setSpacing(1);
    const QString m = month.value_or(QString());
    const QString d = filledDate.value_or(QString());
    if (!m.isEmpty())
        column->addWidget(feedbackLabel(m, QStringLiteral("color:#606266;font-size:12px;"), this,
                                        QStringLiteral("feedbackMonth")));
    if (!d.isEmpty())
        column->addWidget(feedbackLabel(d, QStringLiteral("color:#A8ABB2;font-size:10px;"), this,
                                        QStringLiteral("feedbackFilledDate")));
}

// ---- FeedbackRecordCard ------------------------------------------------------------------

FeedbackRecordCard::FeedbackRecordCard(const ProcessFeedbackVo& r, bool showPrice, bool showDuration,
                                       AppClock& clock, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("feedbackRecordCard"));
    QFrame* frame = feedbackCardFrame(this);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 6);
    column->setSpacing(8);
    const bool voided = r.sts == u"R";
    const bool defective = r.type.value_or(0) >= 1;

    // 1. Header.
    auto* header = new QHBoxLayout();
    QString who = feedbackName(QStringLiteral("employe"), r.employeId);
    if (r.employeTypeId && !r.employeTypeId->isEmpty())
        who += QStringLiteral(" - ") + feedbackName(QStringLiteral("employeType"), r.employeTypeId);
    header->addWidget(feedbackLabel(who, QStringLiteral("font-weight:bold;color:#303133;"), frame,
                                    QStringLiteral("feedbackEmployee")));
    if (!r.months.value_or(QString()).isEmpty() || !r.filledDate.value_or(QString()).isEmpty()) {
        header->addSpacing(8);
        header->addWidget(new FeedbackMonthCell(r.months, r.filledDate, frame));
    }
    header->addStretch(1);
    header->addWidget(new ShowStsDic(QStringLiteral("biz_feedback_sts"), r.sts, std::nullopt, frame));
    header->addSpacing(6);
    const QString chipColor = voided ? QStringLiteral("#909399") : defective ? QStringLiteral("#F56C6C")
                                                                             : QStringLiteral("#67C23A");
    QString chipText = feedbackDicText(QStringLiteral("biz_stock_type"), QString::number(r.type.value_or(0)));
    auto* chip = feedbackLabel(chipText,
                               QStringLiteral("color:%1;border:1px solid %1;border-radius:4px;padding:0 4px;"
                                              "font-size:11px;background:rgba(0,0,0,0.03);")
                                   .arg(chipColor),
                               frame, QStringLiteral("feedbackTypeChip"));
    header->addWidget(chip);
    if (r.isRepair.value_or(false)) {
        auto* repair = feedbackLabel(QStringLiteral("修"), QStringLiteral("color:#E6A23C;font-size:11px;"), frame,
                                     QStringLiteral("feedbackRepairMark"));
        repair->setToolTip(QStringLiteral("返修加工记录"));
        header->addWidget(repair);
    }
    column->addLayout(header);
    if (feedback_record::createdToday(r.createDate, clock.now())) {
        auto* fresh = feedbackLabel(QStringLiteral("★ 今日新增"),
                                    QStringLiteral("color:#FA8C16;background:#FFF7E6;border-radius:4px;"
                                                   "padding:0 6px;font-size:11px;"),
                                    frame, QStringLiteral("feedbackToday"));
        auto* line = new QHBoxLayout();
        line->addSpacing(8);
        line->addWidget(fresh);
        line->addStretch(1);
        column->addLayout(line);
    }

    // 2. Product.
    auto* product = new QHBoxLayout();
    QString node;
    if (r.stockVo) {
        node = feedbackDicText(QStringLiteral("basic_node_type"), r.stockVo->type.value_or(QString()));
        const QString name = r.stockVo->name.value_or(QString());
        const QString part = r.stockVo->partName.value_or(QString());
        node = (node.isEmpty() ? QString() : QStringLiteral("[") + node + QStringLiteral("] ")) + name +
               (part.isEmpty() ? QString() : QStringLiteral("-") + part);
    }
    product->addWidget(feedbackLabel(node, QStringLiteral("color:#303133;"), frame, QStringLiteral("feedbackNode")), 1);
    auto* itemName = feedbackLabel(feedbackName(QStringLiteral("item"), r.belongItemId),
                                   QStringLiteral("color:#606266;"), frame, QStringLiteral("feedbackItem"));
    itemName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    product->addWidget(itemName, 1);
    column->addLayout(product);
    const QString process = QStringLiteral("工序: ") + r.vname() + QStringLiteral(" | 模版: ") +
                            feedbackName(QStringLiteral("processTemplate"), r.templateId);
    auto* processRow = new QHBoxLayout();
    processRow->setSpacing(4);
    auto* treeIcon = new QLabel(frame);
    treeIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogListView).pixmap(14, 14));
    processRow->addWidget(treeIcon);
    auto* processLine = feedbackLabel(process, QStringLiteral("color:#909399;font-size:12px;"), frame,
                                      QStringLiteral("feedbackProcess"));
    processLine->setToolTip(process);
    processLine->setMinimumWidth(1);
    processRow->addWidget(processLine, 1);
    column->addLayout(processRow);

    // 3. Core figures.
    auto* core = new QFrame(frame);
    core->setObjectName(QStringLiteral("feedbackCore"));
    core->setStyleSheet(QStringLiteral("QFrame#feedbackCore{background:#F7F8FA;border-radius:6px;}"));
    auto* figures = new QHBoxLayout(core);
    figures->setContentsMargins(10, 6, 10, 6);
    const QString plain = voided ? QStringLiteral("color:#B0B4BA;text-decoration:line-through;")
                                 : QStringLiteral("color:#303133;");
    ShowItemNumberConfig quantity;
    if (r.realAmount) {
        quantity.amount = r.realAmount;
        quantity.unitId = r.unitId;
    } else {
        quantity.number = r.number;
        quantity.showUnit = false;
    }
    auto* quantityView = new ShowItemNumber(quantity);
    quantityView->setObjectName(QStringLiteral("feedbackQuantity"));
    quantityView->setStyleSheet(plain);
    figures->addWidget(feedbackDataColumn(QStringLiteral("数量"), quantityView, core), 1);
    QString price = QStringLiteral("***");
    QString total = QStringLiteral("***");
    if (showPrice) {
        price = NumUtils::DecimalToString(r.singlePrice, 6);
        if (r.singlePrice && r.overridePrice.value_or(false))
            price += QStringLiteral(" ●");
        total = NumUtils::DecimalToString(r.priceAmount.value_or(Decimal()), 6);
    }
    figures->addWidget(feedbackDataColumn(QStringLiteral("工价(元)"),
                                          feedbackLabel(price, plain, nullptr, QStringLiteral("feedbackPrice")), core),
                       1);
    const QString totalStyle = voided ? plain
                                      : QStringLiteral("color:%1;font-weight:bold;font-size:16px;")
                                            .arg(feedback_record::totalColor(r));
    figures->addWidget(feedbackDataColumn(QStringLiteral("总计(元)"),
                                          feedbackLabel(total, totalStyle, nullptr, QStringLiteral("feedbackTotal")),
                                          core),
                       1);
    column->addWidget(core);

    // 4. Details, folded at first.
    _details = new QWidget(frame);
    _details->setObjectName(QStringLiteral("feedbackDetails"));
    auto* details = new QVBoxLayout(_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(2);
    auto* divider = new QFrame(_details);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#EBEEF5;"));
    details->addWidget(divider);
    const auto text = [](const QString& t) { return new QLabel(t); };
    details->addWidget(feedbackDetailRow(QStringLiteral("辖区"), text(feedbackName(QStringLiteral("managedArea"),
                                                                                  r.managedAreaId)),
                                         false, _details));
    details->addWidget(feedbackDetailRow(
        QStringLiteral("批次号"), text(r.batchCode && !r.batchCode->isEmpty() ? *r.batchCode : QStringLiteral("-")),
        false, _details));
    if (showDuration)
        details->addWidget(feedbackDetailRow(QStringLiteral("时长"), text(NumUtils::DecimalToString(r.duration, 4)),
                                             false, _details));
    details->addWidget(feedbackDetailRow(QStringLiteral("工作组"), text(feedbackName(QStringLiteral("team"), r.teamId)),
                                         false, _details));
    auto* creator = new QWidget();
    auto* creatorLine = new QHBoxLayout(creator);
    creatorLine->setContentsMargins(0, 0, 0, 0);
    creatorLine->addStretch(1);
    creatorLine->addWidget(new QLabel(feedbackName(QStringLiteral("user"), r.createUserId), creator));
    if (r.createByAi.value_or(false))
        creatorLine->addWidget(new CreationOriginBadge(r.createByAi, creator));
    creatorLine->addSpacing(8);
    creatorLine->addWidget(new QLabel(
        r.createDateTime ? r.createDateTime->toString().left(16).replace(QLatin1Char('T'), QLatin1Char(' ')) : QString(),
        creator));
    details->addWidget(feedbackDetailRow(QStringLiteral("创建人/日期"), creator, false, _details));
    if (r.memo && !r.memo->isEmpty())
        details->addWidget(feedbackDetailRow(QStringLiteral("备注"), text(*r.memo), true, _details));
    auto* link = new QPushButton(QStringLiteral("点击查看 ↗"));
    link->setObjectName(QStringLiteral("feedbackAllocationLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("color:#007BFF;border:none;"));
    const std::optional<QString> allocationId = r.allocationId;
    QPointer<FeedbackRecordCard> self(this);
    connect(link, &QPushButton::clicked, this, [self, allocationId, &clock] {
        Navigator* navigator = self ? Navigator::rootOf(self) : nullptr;
        if (!navigator)
            return;
        AllocCardPageArgs args;
        args.kind = AllocCardKind::all;
        args.initialParames = JsonObject{{QStringLiteral("simple#id"), allocationId.value_or(QString())}};
        AppClock* c = &clock;
        navigator->push(new PageRoute(QStringLiteral("AllocAllCardPage"), [args, c](QWidget* parent) {
            return new AllocCardPage(args, *c, parent);
        }));
    });
    details->addWidget(feedbackDetailRow(QStringLiteral("流转记录"), link, false, _details));
    _details->setVisible(false);
    _details->setMaximumHeight(0);
    column->addWidget(_details);

    // 5. Actions.
    MobileCardAction log;
    log.label = QStringLiteral("变更记录");
    log.icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    const QString id = r.id.value_or(QString());
    log.onPressed = [self, id] {
        BlocProvider* provider = BlocProvider::instance();
        Navigator* navigator = self ? Navigator::rootOf(self) : nullptr;
        if (!provider || !navigator)
            return;
        auto dao = std::make_shared<ChangeLogDao>(AppDio::instance());
        ChangeLogController::Loader loader = [dao, id] { return dao->processing(id); };
        ChangeLogServices services = ChangeLogServices::app(*provider, dao);
        navigator->push(new PageRoute(QStringLiteral("ChangeLogPageMobile"), [loader, services](QWidget* parent) {
            return new ChangeLogPageMobile(loader, services, parent);
        }));
    };
    MobileCardActionBarConfig bar;
    bar.cardActions = {log};
    column->addWidget(new MobileCardActionBar(bar, frame));

    // 6. The fold toggle.
    _toggle = new QPushButton(QStringLiteral("展开明细 ▾"), frame);
    _toggle->setObjectName(QStringLiteral("feedbackToggle"));
    _toggle->setFlat(true);
    _toggle->setStyleSheet(QStringLiteral("color:#909399;font-size:12px;border:none;"));
    connect(_toggle, &QPushButton::clicked, this, &FeedbackRecordCard::toggle);
    column->addWidget(_toggle);
}

void FeedbackRecordCard::toggle() {
    _expanded = !_expanded;
    _toggle->setText(_expanded ? QStringLiteral("收起明细 ▴") : QStringLiteral("展开明细 ▾"));
    const int full = _details->sizeHint().height();
    _details->setVisible(true);
    auto* animation = new QPropertyAnimation(_details, "maximumHeight", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(_expanded ? 0 : full);
    animation->setEndValue(_expanded ? full : 0);
    const bool open = _expanded;
    QPointer<QWidget> details(_details);
    connect(animation, &QPropertyAnimation::finished, this, [details, open] {
        if (details) {
            details->setVisible(open);
            details->setMaximumHeight(open ? QWIDGETSIZE_MAX : 0);
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- FeedbackRecordSummaryCard -----------------------------------------------------------

FeedbackRecordSummaryCard::FeedbackRecordSummaryCard(const ProcessFeedbackVo& r, bool showPrice, bool byEmployee,
                                                     bool byType, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("feedbackRecordSummaryCard"));
    QFrame* frame = feedbackCardFrame(this);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(0);
    auto* top = new QHBoxLayout();
    top->addWidget(new FeedbackMonthCell(r.months, std::nullopt, frame));
    if (byEmployee) {
        top->addSpacing(12);
        auto* person = new QLabel(frame);
        person->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(14, 14));
        top->addWidget(person);
        top->addSpacing(4);
        top->addWidget(feedbackLabel(feedbackName(QStringLiteral("employe"), r.employeId),
                                     QStringLiteral("font-weight:bold;color:#303133;"), frame,
                                     QStringLiteral("feedbackSummaryEmployee")),
                       1);
    } else {
        top->addStretch(1);
    }
    if (byType) {
        const QString color = r.type.value_or(0) >= 1 ? QStringLiteral("#F56C6C") : QStringLiteral("#2B85E4");
        top->addWidget(feedbackLabel(
            QStringLiteral("类型 · ") + feedbackDicText(QStringLiteral("biz_stock_type"), QString::number(r.type.value_or(0))),
            QStringLiteral("color:%1;border:1px solid %1;border-radius:8px;padding:0 6px;background:rgba(0,0,0,0.02);")
                .arg(color),
            frame, QStringLiteral("feedbackSummaryType")));
    }
    column->addLayout(top);
    column->addSpacing(14);
    auto* panel = new QFrame(frame);
    panel->setObjectName(QStringLiteral("feedbackSummaryPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#feedbackSummaryPanel{background:#F7F8FA;border-radius:6px;}"));
    auto* metrics = new QHBoxLayout(panel);
    metrics->setContentsMargins(10, 6, 10, 6);
    ShowItemNumberConfig quantity;
    if (r.realAmount) {
        quantity.amount = r.realAmount;
        quantity.unitId = r.unitId;
    } else {
        quantity.number = r.number;
        quantity.showUnit = false;
    }
    quantity.showTooltip = false;
    auto* quantityView = new ShowItemNumber(quantity);
    quantityView->setObjectName(QStringLiteral("feedbackSummaryQuantity"));
    metrics->addWidget(feedbackDataColumn(QStringLiteral("汇总数量"), quantityView, panel), 1);
    auto* line = new QFrame(panel);
    line->setFixedSize(1, 34);
    line->setStyleSheet(QStringLiteral("background:#B8C0CC;"));
    metrics->addWidget(line);
    const QString amount =
        showPrice ? (r.priceAmount ? NumUtils::DecimalToString(r.priceAmount, 6) : QString()) : QStringLiteral("***");
    auto* amountLabel = feedbackLabel(
        amount, QStringLiteral("color:%1;font-weight:bold;").arg(feedback_record::totalColor(r)), nullptr,
        QStringLiteral("feedbackSummaryAmount"));
    amountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QWidget* right = feedbackDataColumn(QStringLiteral("汇总金额(元)"), amountLabel, panel);
    for (QLabel* l : right->findChildren<QLabel*>())
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    metrics->addWidget(right, 1);
    column->addWidget(panel);
}

// ---- ProcessListPageMobile ---------------------------------------------------------------

ProcessListPageMobile::ProcessListPageMobile(ProcessListPageMobileArgs args, AppClock& clock, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("processListPageMobile"));
    BlocProvider* provider = BlocProvider::instance();
    const QString right = args.restrictedRead ? QStringLiteral("biz_process_rm") : QStringLiteral("biz_process_r");
    _hasRight = provider && provider->userDetailBLoC().hasResource(right);
    const bool showPrice = provider && provider->userDetailBLoC().hasResource(QStringLiteral("biz_product_price_r"));

    AppListScaffoldConfig config;
    config.listKey = QStringLiteral("processList");
    config.url = args.restrictedRead ? QStringLiteral("biz/process/rm/list.ajax") : QStringLiteral("biz/process/r/list.ajax");
    config.hasRight = _hasRight;
    JsonObject raw;
    if (args.nodeId)
        raw.insert(QStringLiteral("simple#nodeId"), *args.nodeId);
    if (args.taskId)
        raw.insert(QStringLiteral("simple#taskId"), *args.taskId);
    if (args.batchId)
        raw.insert(QStringLiteral("simple#batchId"), *args.batchId);
    if (!raw.isEmpty())
        config.searchParames = raw;
    config.appBar = []() -> QWidget* {
        auto* label = new QLabel(QStringLiteral("加工记录列表"));
        label->setObjectName(QStringLiteral("processListMobileTitle"));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("font-size: 18px; padding: 8px;"));
        return label;
    };
    AppClock* clockPtr = &clock;
    config.searchBuilder = [clockPtr](AppListScaffold& state) -> QWidget* {
        auto* main = new ItemSearchRe(QStringLiteral("simple#itemId"), QStringLiteral("itemId#itemName"),
                                      QStringLiteral("物件"), state, *clockPtr);
        QList<QWidget*> searches{new ItemSeriesSearch(&state, true), new EmployeSearch(&state, true),
                                 new MonthNumSearchWrap(state, *clockPtr)};
        return new SearchWidget(main, searches, true, state);
    };
    config.filterBuilder = [clockPtr](QWidget* drawer, AppListScaffold& state) {
        QList<QWidget*> out;
        const auto heading = [&](const QString& text) {
            auto* label = new QLabel(text, drawer);
            label->setStyleSheet(QStringLiteral("color: #303133; font-weight: bold;"));
            out << label;
        };
        const auto held = [&state](const QString& key) -> std::optional<QString> {
            const SearchVoPtr condition = (*state.searchDataHolder())[key];
            const JsonValue value = condition ? condition->value() : JsonValue();
            return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
        };
        const auto text = [&](const QString& label, const QString& key) {
            heading(label);
            out << new TextFullFilter(label, key, label + QStringLiteral("查询"), state, held(key), drawer);
        };
        const auto dic = [&](const QString& label, const QString& dictionary, const QString& key) {
            heading(label);
            out << new DictionaryFilter(dictionary, key, label, {}, {}, nullptr, drawer);
        };
        const auto date = [&](const QString& label, const QString& key) {
            heading(label);
            out << new DateBetweenFilter(label, key, state, *clockPtr, {}, drawer);
        };
        out << new BooleanFilter(QStringLiteral("simple#createByAi"), QStringLiteral("AI 创建"), state, drawer);
        heading(QStringLiteral("汇总字段"));
        out << new SummaryFieldFilter(QStringLiteral("groupFields"), QStringLiteral("汇总字段"),
                                      {{QStringLiteral("employe_id"), QStringLiteral("员工")},
                                       {QStringLiteral("type"), QStringLiteral("类型")}},
                                      state, drawer);
        text(QStringLiteral("工序名称"), QStringLiteral("like#name#3"));
        text(QStringLiteral("批次号"), QStringLiteral("like#batchCode#3"));
        dic(QStringLiteral("合格/不良"), QStringLiteral("biz_stock_type"), QStringLiteral("simple#type"));
        dic(QStringLiteral("节点类型"), QStringLiteral("basic_node_type"), QStringLiteral("simple#nodeType"));
        text(QStringLiteral("节点部件名"), QStringLiteral("like#nodePartName#3"));
        text(QStringLiteral("节点名称"), QStringLiteral("like#nodeName#3"));
        out << new ManagedAreaSearch(&state, true, QStringLiteral("辖区"), QStringLiteral("managedAreaId"),
                                     SearchDisplayStyle::rowCell, drawer)
            << new TemplateSearch(drawer) << new TeamSearch(drawer) << new EmployeTypeSearch(drawer);
        date(QStringLiteral("报工日期"), QStringLiteral("dateBetween#filledDate"));
        date(QStringLiteral("创建日期"), QStringLiteral("dateBetween#createDate"));
        out << new CreateUserSearch(&state, true, QStringLiteral("创建者"), drawer);
        dic(QStringLiteral("状态"), QStringLiteral("biz_feedback_sts"), QStringLiteral("simple#sts"));
        dic(QStringLiteral("是否返修"), QStringLiteral("common_bit_value"), QStringLiteral("simple#isRepair"));
        return out;
    };
    config.itemBuilder = [showPrice, clockPtr](AppListScaffold& state, const JsonObject& row) -> QWidget* {
        BlocProvider* p = BlocProvider::instance();
        const bool showDuration =
            p && p->userDetailBLoC().getTenantConfigByKey(QStringLiteral("busi_product_openProcessDuration"),
                                                          JsonValue(false)) == JsonValue(true);
        const ProcessFeedbackVo record = ProcessFeedbackVo::fromJson(JsonValue(row));
        const QSet<QString> summed = feedback_record::summedFields(state);
        if (!summed.isEmpty())
            return new FeedbackRecordSummaryCard(record, showPrice, summed.contains(QStringLiteral("employe_id")),
                                                 summed.contains(QStringLiteral("type")));
        return new FeedbackRecordCard(record, showPrice, showDuration, *clockPtr);
    };
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    _scaffold = new AppListScaffold(std::move(config), this);
    box->addWidget(_scaffold);
}
