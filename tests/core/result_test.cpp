#include "core/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace ondrel {
namespace {

TEST(Result, SuccessCarriesTheValueAndAFailureTheErrnoMessageAndWhatWasDone) {
  const ByteCount whole = size_t{12};
  EXPECT_TRUE(whole.ok());
  EXPECT_EQ(whole.value(), 12u);
  EXPECT_EQ(whole.error(), 0);
  EXPECT_TRUE(whole.message().empty());

  // A send that took part of a run before the link refused the rest says both.
  const ByteCount partial = ByteCount::Failure(EPIPE, "send", 5);
  EXPECT_FALSE(partial.ok());
  EXPECT_FALSE(static_cast<bool>(partial));
  EXPECT_EQ(partial.value(), 5u);
  EXPECT_EQ(partial.error(), EPIPE);
  EXPECT_EQ(partial.message(), "send");

  // A success of nothing, and a failure without a system error.
  EXPECT_TRUE(Status().ok());
  const Status refused = Status::Failure(0, "it holds no received data to replay");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), 0);

  // The same failure handed on under another value type.
  const Result<int> handedOn = Result<int>::FailureOf(partial);
  EXPECT_FALSE(handedOn.ok());
  EXPECT_EQ(handedOn.error(), EPIPE);
  EXPECT_EQ(handedOn.message(), "send");
}

TEST(Result, AMoveOnlyValueIsTakenOut) {
  Result<std::unique_ptr<int>> made = std::make_unique<int>(7);
  ASSERT_TRUE(made.ok());
  const std::unique_ptr<int> taken = std::move(made).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
  const Result<std::unique_ptr<int>> failed = Result<std::unique_ptr<int>>::Failure(ENOENT, "open");
  EXPECT_EQ(failed.value(), nullptr);
}

}  // namespace
}  // namespace ondrel
