// tests/ops/boolean/checked_results_test.cpp: every boolean this suite makes runs its result
// through the full check, so a body the check refuses fails the test that made it.
#include <gtest/gtest.h>

#include "ops/boolean/result/driver.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

class CheckedResults : public ::testing::Environment {
public:
    void SetUp() override { check_results(true); }
};

const ::testing::Environment* const checked_results = ::testing::AddGlobalTestEnvironment(new CheckedResults);

TEST(CheckedResults, AreOnForTheWholeSuite) { EXPECT_TRUE(checking_results()); }

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
