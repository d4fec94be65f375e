/*
 * Shows that the test program builds, links and runs.
 */
#include <gtest/gtest.h>
TEST(Smoke, Builds) { SUCCEED(); }
