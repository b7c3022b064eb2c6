#include "pages/desktop/machine_status/mobile/mobile_change_shelf_sheet.h"

#include "components/common/machine_status/shelf_detail_rules.h"
#include "components/common/machine_status/shelf_tag_move.h"
#include "components/desktop/basic/select_master_data.h"
#include "components/mobile/common/form/base_local_select.h"
#include "components/mobile/common/form/form_label_mobile.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "pages/desktop/machine_status/mobile/mobile_shelf_detail_sheet.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

QWidget* selectShelfMobile(QWidget* parent, const std::optional<QString>& managedAreaId,
                           const std::optional<QString>& shelfId,
                           std::function<void(const std::optional<QString>&)> onChanged) {
    BaseLocalSelectOptions options;
    options.isRequired = false;
    options.value = shelfId;
    options.voTest = [managedAreaId](const BasicLocalVoPtr& record) {
        return record && select_master_data::shelfMatches(*record, managedAreaId);
    };
    options.onChanged = [onChanged](const BasicLocalVoPtr& record) {
        if (onChanged)
            onChanged(record ? ShelfTagMove::cleanValue(record->id) : std::nullopt);
    };
    auto* select = new BaseLocalSelect(QStringLiteral("库位"), QStringLiteral("shelf"), std::move(options));
    auto* row = new FormLabelMobile(QStringLiteral("库位"), select);
    row->setParent(parent);
    return row;
}

MobileTagShelfSelectCard::MobileTagShelfSelectCard(
    const BizTagVo& tag, const std::optional<QString>& managedAreaId,
    const std::optional<QString>& currentShelfId,
    std::function<void(const std::optional<QString>&)> onChanged, const MobileShelfPicker& picker,
    QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mobileTagShelfSelectCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#mobileTagShelfSelectCard{background:#F7F8FA;border-radius:8px;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);
    auto* number = new QLabel(ShelfDetailTexts::chooserTagNumber(tag), this);
    number->setObjectName(QStringLiteral("tagNumber"));
    number->setStyleSheet(QStringLiteral("font-weight:700;color:#111827;"));
    column->addWidget(number);
    column->addWidget(picker(this, managedAreaId, currentShelfId, std::move(onChanged)));
}

MobileChangeShelfSheet::MobileChangeShelfSheet(std::vector<BizTagVo> tags,
                                               std::optional<QString> managedAreaId, MobileShelfPicker picker,
                                               QWidget* parent)
    : QWidget(parent)
    , _tags(std::move(tags))
    , _managedAreaId(std::move(managedAreaId))
    , _picker(picker ? std::move(picker) : MobileShelfPicker(selectShelfMobile)) {
    setObjectName(QStringLiteral("mobileChangeShelfSheet"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#mobileChangeShelfSheet{background:white;border-top-left-radius:16px;border-top-"
                       "right-radius:16px;}"));
    // Takes the share of the height the route gives it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    _totalShelfId = ShelfTagMove::firstShelfId(_tags);
    _shelfIdsByTagId = ShelfTagMove::initialShelfIdsByTagId(_tags, _totalShelfId);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 10, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(mobileShelfSheetHandle(this), 0, Qt::AlignHCenter);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 8, 8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("更改库位"), this);
    title->setStyleSheet(QStringLiteral("font-size:16px;font-weight:700;color:#111827;"));
    auto* sub = new QLabel(subtitle(_tags), this);
    sub->setObjectName(QStringLiteral("changeShelfSubtitle"));
    sub->setStyleSheet(QStringLiteral("font-size:12px;color:#6B7280;"));
    titles->addWidget(title);
    titles->addWidget(sub);
    header->addLayout(titles, 1);
    auto* confirmButton = new QPushButton(QStringLiteral("确定"), this);
    confirmButton->setObjectName(QStringLiteral("changeShelfConfirm"));
    confirmButton->setFlat(true);
    confirmButton->setStyleSheet(QStringLiteral("color:#2D7F83;font-size:15px;font-weight:600;border:none;"));
    connect(confirmButton, &QPushButton::clicked, this, &MobileChangeShelfSheet::confirm);
    header->addWidget(confirmButton);
    outer->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:#E5E7EB;"));
    outer->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("changeShelfHolder"));
    holder->setStyleSheet(QStringLiteral("#changeShelfHolder{background:transparent;}"));
    _column = new QVBoxLayout(holder);
    _column->setContentsMargins(16, 12, 16, 16);
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);
    rebuild();
}

QString MobileChangeShelfSheet::subtitle(const std::vector<BizTagVo>& tags) {
    if (tags.size() == 1)
        return ShelfDetailTexts::chooserTagNumber(tags.front());
    return QStringLiteral("共 ") + QString::number(tags.size()) + QStringLiteral(" 张标签");
}

MobileChangeShelfResult MobileChangeShelfSheet::result() const {
    return {_totalShelfId.value_or(QString()), _perTag, _shelfIdsByTagId};
}

void MobileChangeShelfSheet::chooseTotalShelf(const std::optional<QString>& shelfId) {
    _totalShelfId = ShelfTagMove::cleanValue(shelfId);
    _shelfIdsByTagId = ShelfTagMove::filledShelfIdsByTagId(_tags, _totalShelfId);
    scheduleRebuild();
}

void MobileChangeShelfSheet::setPerTag(bool perTag) {
    if (perTag && _totalShelfId)
        _shelfIdsByTagId = ShelfTagMove::filledShelfIdsByTagId(_tags, _totalShelfId);
    _perTag = perTag;
    if (ModalBottomSheetRoute* route = ModalBottomSheetRoute::of(this))
        route->setPerheight(heightShare(_perTag));
    scheduleRebuild();
}

void MobileChangeShelfSheet::chooseTagShelf(const QString& tagId, const std::optional<QString>& shelfId) {
    _shelfIdsByTagId.insert(tagId.trimmed(), ShelfTagMove::cleanValue(shelfId));
    scheduleRebuild();
}

void MobileChangeShelfSheet::confirm() {
    if (ModalBottomSheetRoute* route = ModalBottomSheetRoute::of(this))
        route->pop(result());
}

void MobileChangeShelfSheet::scheduleRebuild() {
    // Queued: the picker that reported the change is still running its signal.
    if (_rebuildPending)
        return;
    _rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        _rebuildPending = false;
        rebuild();
    });
}

void MobileChangeShelfSheet::rebuild() {
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    _body = new QWidget;
    _body->setObjectName(QStringLiteral("changeShelfBody"));
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* total = _picker(_body, _managedAreaId, _totalShelfId,
                          [this](const std::optional<QString>& id) { chooseTotalShelf(id); });
    total->setObjectName(QStringLiteral("totalShelfPicker"));
    column->addWidget(total);
    if (_tags.size() > 1) {
        auto* perTag = new QWidget(_body);
        auto* row = new QHBoxLayout(perTag);
        row->setContentsMargins(0, 4, 0, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* label = new QLabel(QStringLiteral("逐个设置标签库位"), perTag);
        label->setStyleSheet(QStringLiteral("font-size:14px;color:#111827;"));
        auto* hint = new QLabel(QStringLiteral("关闭时，所有标签使用总库位"), perTag);
        hint->setStyleSheet(QStringLiteral("font-size:12px;color:#6B7280;"));
        texts->addWidget(label);
        texts->addWidget(hint);
        row->addLayout(texts, 1);
        auto* toggle = new QCheckBox(perTag);
        toggle->setObjectName(QStringLiteral("perTagSwitch"));
        toggle->setChecked(_perTag);
        connect(toggle, &QCheckBox::toggled, this, [this](bool on) { setPerTag(on); });
        row->addWidget(toggle);
        column->addWidget(perTag);
    }
    if (_perTag) {
        for (const BizTagVo& tag : _tags) {
            const QString id = tag.id.value_or(QString()).trimmed();
            column->addWidget(new MobileTagShelfSelectCard(
                tag, _managedAreaId, _shelfIdsByTagId.value(id),
                [this, id](const std::optional<QString>& shelf) { chooseTagShelf(id, shelf); }, _picker,
                _body));
        }
    }
    column->addStretch(1);
    _column->addWidget(_body);
}
