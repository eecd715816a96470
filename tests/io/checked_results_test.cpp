// tests/io/checked_results_test.cpp: the readers' and writers' tests make booleans too (the STEP
// round trips of fused and cut bodies); each runs its result through the full check, so a body
// the check refuses fails the test that made it rather than reaching the writer.
#include <gtest/gtest.h>

#include "ops/boolean/result/driver.h"

namespace norve::io {
namespace NORVE_TEST_NAMESPACE {

class CheckedBooleans : public ::testing::Environment {
public:
    void SetUp() override { ops::boolean::result::check_results(true); }
};

const ::testing::Environment* const checked_booleans = ::testing::AddGlobalTestEnvironment(new CheckedBooleans);

TEST(CheckedBooleans, AreOnForTheWholeSuite) { EXPECT_TRUE(ops::boolean::result::checking_results()); }

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io
