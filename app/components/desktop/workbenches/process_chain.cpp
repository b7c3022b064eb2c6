#include "components/desktop/workbenches/process_chain.h"

#include <QFontMetrics>
#include <QResizeEvent>

ProcessChain::ProcessChain(QStringList labels, QWidget* parent) : QLabel(parent), _full(chainText(labels)) {
    setObjectName(QStringLiteral("process-chain"));
    setToolTip(_full);
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(_full);
}

QString ProcessChain::chainText(const QStringList& labels) {
    return labels.isEmpty() ? QStringLiteral("未设置") : labels.join(QStringLiteral(" 〉 "));
}

void ProcessChain::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ProcessChain::elide() {
    setText(fontMetrics().elidedText(_full, Qt::ElideRight, qMax(0, width())));
}
