#include "components/common/machine_status/machine_status_canvas_math.h"

#include <gtest/gtest.h>
