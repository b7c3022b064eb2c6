#include "services/sse/sse_log.h"

#include <QDebug>

void sseDebugPrint(const QString& text) {
    qDebug().noquote() << text;
}
