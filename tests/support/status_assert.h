// Turns korvo results into GoogleTest assertions whose failure message is
// the error's text: ASSERT_TRUE(Ok(session.WaitForLine("Exit OK", 10s))).
#pragma once

#include <gtest/gtest.h>

#include "korvo/result.h"

template <class T>
testing::AssertionResult Ok(const korvo::Result<T>& result) {
  if (result) return testing::AssertionSuccess();
  return testing::AssertionFailure() << result.error().text;
}
