#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// What the mobile stock correction pages are laid out with.
namespace stock_correction_mobile {

// The white app bar: "‹" (pops the page), the centred title and, when given, the trailing
// control at the right. `objectPrefix` names the bar and its back button.
QWidget* appBar(QWidget* page, const QString& title, const QString& objectPrefix, QWidget* trailing = nullptr,
                QLabel** titleLabel = nullptr);
// The grey scrolled content under the bar, added to the page's layout; its column.
QVBoxLayout* scrolledContent(QWidget* page, const QString& objectName, QWidget** content);
// The page's blue main button.
QPushButton* mainButton(const QString& text, const QString& objectName, QWidget* parent);

}  // namespace stock_correction_mobile
