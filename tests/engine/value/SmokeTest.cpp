/*
 * Checks that a value built from the int 5 reports V_INT8.
 */
#include "engine/value/PNewValue.h"
#include <gtest/gtest.h>
using namespace qv2core;
TEST(Smoke, Builds) { PNewValue v(5); EXPECT_EQ(v.Type(), V_INT8); }
