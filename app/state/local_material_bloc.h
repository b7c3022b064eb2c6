#pragma once

#include "state/local_bloc.h"

// The material dictionary; a local dictionary with no behaviour of its own.
class LocalMaterialBloc : public LocalBLoC {
    Q_OBJECT
public:
    using LocalBLoC::LocalBLoC;
};
