// GL test fixture: a hidden 800 x 600 GLFW window whose context (GLFW's
// default, a compatibility profile on Mesa llvmpipe) is current for the
// whole test program. GL tests derive from GlTest.
#pragma once

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "korvo/gl.h"

class GlTest : public ::testing::Test {
 protected:
  // Creates the window and makes its context current, once per program.
  static void SetUpTestSuite();
  // Fails the test if a GL error is pending, so one test's error does not
  // surface in the next.
  void TearDown() override;
};
