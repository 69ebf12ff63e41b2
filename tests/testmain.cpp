// Test main: after every test, the strict host runtime must have recorded no
// misuse of its handles, mutexes or paths.
#include <gtest/gtest.h>

#include "qxrt.h"

namespace {

class NoMisuse : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo &) override {
    EXPECT_EQ(QxMisuseCount(), 0) << "host runtime misuse: " << QxLastMisuse();
    QxResetMisuse();
    QxFailAfter(0);
  }
};

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new NoMisuse);
  return RUN_ALL_TESTS();
}
