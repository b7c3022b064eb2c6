#pragma once

#include <QCoroTask>

class QWidget;

// Asked before a mobile inbound form saves without linking one of `count` dispatch orders
// that could be linked. True only for "继续保存"; any other way of closing answers false.
QCoro::Task<bool> confirmSubmitWithoutTask(QWidget* context, int count);

// Asked before a mobile form saves with a batch other than the earliest one of its stock
// type. True only for "继续保存".
QCoro::Task<bool> confirmNonFifoBatchSave(QWidget* context);
