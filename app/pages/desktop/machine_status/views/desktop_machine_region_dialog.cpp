#include "pages/desktop/machine_status/views/desktop_machine_region_dialog.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/workspace_business_window.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString machineRegionDialogDefaultColor = QStringLiteral("#347DE4");

// Shows the name's message once the field was left.
class MachineRegionDialogFocusWatch : public QObject {
public:
    MachineRegionDialogFocusWatch(std::function<void()> onLeave, QObject* parent)
        : QObject(parent), _onLeave(std::move(onLeave)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            _onLeave();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> _onLeave;
};

std::optional<double>& machineRegionDialogFieldOf(MachineAreaRegionVo& region,
                                                  DesktopMachineRegionDialog::Field field) {
    using F = DesktopMachineRegionDialog::Field;
    switch (field) {
        case F::x:
            return region.layoutX;
        case F::y:
            return region.layoutY;
        case F::width:
            return region.layoutWidth;
        case F::height:
            break;
    }
    return region.layoutHeight;
}

}  // namespace

const QStringList& DesktopMachineRegionDialog::presetColors() {
    static const QStringList presets{QStringLiteral("#347DE4"), QStringLiteral("#2EB49B"),
                                     QStringLiteral("#EC9832"), QStringLiteral("#E84D37"),
                                     QStringLiteral("#7C3AED"), QStringLiteral("#64748B")};
    return presets;
}

QColor DesktopMachineRegionDialog::colorFromHex(const QString& text) {
    QString rest = text;
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0)
        rest.remove(hash, 1);
    bool ok = false;
    const uint rgb = rest.size() == 6 ? rest.toUInt(&ok, 16) : 0;
    if (!ok)
        return QColor(machineRegionDialogDefaultColor);
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}

QString DesktopMachineRegionDialog::normalizeColorHex(const std::optional<QString>& text) {
    QString value = text ? text->trimmed() : QString();
    if (value.isEmpty())
        return machineRegionDialogDefaultColor;
    if (!value.startsWith(u'#'))
        value.prepend(u'#');
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"#[0-9A-Fa-f]{6}"_qs));
    return pattern.match(value).hasMatch() ? value.toUpper() : machineRegionDialogDefaultColor;
}

double DesktopMachineRegionDialog::defaultOf(Field field) {
    switch (field) {
        case Field::x:
        case Field::y:
            return 80;
        case Field::width:
            return 420;
        case Field::height:
            break;
    }
    return 260;
}

double DesktopMachineRegionDialog::clampField(Field field, double value, double canvasWidth,
                                              double canvasHeight) {
    const bool horizontal = field == Field::x || field == Field::width;
    const double least = field == Field::width ? 160 : field == Field::height ? 100 : 0;
    const double greatest = std::max(least, horizontal ? canvasWidth : canvasHeight);
    return std::clamp(value, least, greatest);
}

DesktopMachineRegionDialog::DesktopMachineRegionDialog(std::optional<MachineAreaRegionVo> region,
                                                       double canvasWidth, double canvasHeight,
                                                       QWidget* parent)
    : QWidget(parent), _canvasWidth(canvasWidth), _canvasHeight(canvasHeight) {
    setObjectName(QStringLiteral("desktopMachineRegionDialog"));
    setMaximumWidth(470);
    complete = [this](const QVariant& result) { completeWorkspaceControl(this, result); };
    if (region) {
        // Through JSON: the dialog never shares anything with the board's record.
        _region = MachineAreaRegionVo::fromJson(region->toJson());
    } else {
        _region.name = QStringLiteral("新区域");
        _region.layoutX = 80;
        _region.layoutY = 80;
        _region.layoutWidth = 420;
        _region.layoutHeight = 260;
        _region.colorHex = machineRegionDialogDefaultColor;
    }

    auto* column = new QVBoxLayout(this);
    CommonDialogTitle::Config title;
    title.title = _region.id ? QStringLiteral("编辑区域") : QStringLiteral("添加区域");
    title.onClose = [this] { complete(QVariant()); };
    column->addWidget(new CommonDialogTitle(std::move(title), this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* form = new QVBoxLayout(body);
    form->setSpacing(10);

    auto* nameLabel = new QLabel(body);
    nameLabel->setTextFormat(Qt::RichText);
    nameLabel->setText(QStringLiteral("<span style='color:#E84D37'>*</span>区域名称："));
    form->addWidget(nameLabel);
    _name = new QLineEdit(_region.name.value_or(QString()), body);
    _name->setObjectName(QStringLiteral("machine-region-name"));
    _name->setPlaceholderText(QStringLiteral("例如：裁切区、包装区"));
    form->addWidget(_name);
    _nameError = new QLabel(QStringLiteral("此字段为必填项"), body);
    _nameError->setObjectName(QStringLiteral("machine-region-name-error"));
    _nameError->setStyleSheet(QStringLiteral("color:#E84D37;font-size:12px;"));
    _nameError->hide();
    form->addWidget(_nameError);
    connect(_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        _region.name = text;
        if (!text.isEmpty())
            _nameError->hide();
    });
    _name->installEventFilter(new MachineRegionDialogFocusWatch(
        [this] { _nameError->setVisible(_name->text().isEmpty()); }, _name));

    form->addWidget(new QLabel(QStringLiteral("区域颜色："), body));
    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(8);
    for (const QString& preset : presetColors()) {
        auto* swatch = new QPushButton(body);
        swatch->setObjectName(QStringLiteral("machine-region-color:") + preset);
        swatch->setFixedSize(24, 24);
        swatch->setCursor(Qt::PointingHandCursor);
        connect(swatch, &QPushButton::clicked, this, [this, preset] {
            _region.colorHex = preset;
            _color->setText(preset);
            refreshSwatches();
        });
        _swatches.push_back(swatch);
        swatchRow->addWidget(swatch);
    }
    swatchRow->addStretch(1);
    form->addLayout(swatchRow);
    _color = new QLineEdit(_region.colorHex.value_or(QString()), body);
    _color->setObjectName(QStringLiteral("machine-region-color"));
    _color->setPlaceholderText(machineRegionDialogDefaultColor);
    connect(_color, &QLineEdit::textEdited, this, [this](const QString& text) { _region.colorHex = text; });
    form->addWidget(_color);
    refreshSwatches();

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    const struct {
        Field field;
        const char* label;
        const char* key;
    } fields[] = {{Field::x, "X", "machine-region-x"},
                  {Field::y, "Y", "machine-region-y"},
                  {Field::width, "宽", "machine-region-width"},
                  {Field::height, "高", "machine-region-height"}};
    int at = 0;
    for (const auto& f : fields) {
        auto* box = new QDoubleSpinBox(body);
        box->setObjectName(QString::fromLatin1(f.key));
        box->setDecimals(0);
        box->setSingleStep(10);
        box->setKeyboardTracking(false);
        box->setRange(-1e9, 1e9);
        const std::optional<double> value = machineRegionDialogFieldOf(_region, f.field);
        box->setValue(value.value_or(defaultOf(f.field)));
        const Field field = f.field;
        connect(box, &QDoubleSpinBox::valueChanged, this,
                [this, field](double v) { machineRegionDialogFieldOf(_region, field) = v; });
        // A cleared input stores a missing value; the board puts its default in.
        connect(box, &QDoubleSpinBox::textChanged, this, [this, field](const QString& text) {
            if (text.trimmed().isEmpty())
                machineRegionDialogFieldOf(_region, field).reset();
        });
        connect(box, &QDoubleSpinBox::editingFinished, this, [this, field, box] {
            if (!machineRegionDialogFieldOf(_region, field))
                return;
            box->setValue(clampField(field, box->value(), _canvasWidth, _canvasHeight));
        });
        grid->addWidget(new QLabel(QString::fromUtf8(f.label) + QStringLiteral("："), body), at / 2,
                        (at % 2) * 2);
        grid->addWidget(box, at / 2, (at % 2) * 2 + 1);
        ++at;
    }
    form->addLayout(grid);
    form->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("machine-region-save"));
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(saveButton, 0, Qt::AlignRight);
}

void DesktopMachineRegionDialog::refreshSwatches() {
    const QString current = _region.colorHex.value_or(QString());
    for (QPushButton* swatch : _swatches) {
        const QString preset = swatch->objectName().section(u':', 1);
        const bool chosen = preset == current;
        swatch->setStyleSheet(
            QStringLiteral("QPushButton{background:%1;border:%2px solid %3;border-radius:3px;}")
                .arg(colorFromHex(preset).name(), chosen ? u"2"_qs : u"1"_qs,
                     chosen ? u"#000000"_qs : u"#E2E8F0"_qs));
    }
}

void DesktopMachineRegionDialog::save() {
    if (_name->text().isEmpty()) {
        _nameError->show();
        return;
    }
    _region.colorHex = normalizeColorHex(_region.colorHex);
    complete(QVariant::fromValue(_region));
}
