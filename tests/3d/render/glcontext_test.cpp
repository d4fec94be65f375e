// A context that can no longer be made current is given up, with the
// document last drawn when there is one, and the next request for a
// context makes a fresh one.
#include <gtest/gtest.h>

#include <EGL/egl.h>

#include "../renderfixture.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "tests/facility.h"

namespace {

using GLContextLoss = RenderDocTest;

TEST_F(GLContextLoss, AContextLostBehindTheRenderersBackIsGivenUp) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0 && createglcontext(), "an EGL display (Mesa)");
  zglrenderstate& s = renderstate();
  for (const bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "a document drawn last" : "no document drawn yet");
    ASSERT_TRUE(createglcontext());
    ASSERT_TRUE(makeglcurrent());
    s.lastdoc = drawn ? doc_ : nullptr;
    const int resets = s.resets;
    // The context goes away under the renderer, as a lost device takes it.
    EGLDisplay d = static_cast<EGLDisplay>(s.display);
    ASSERT_EQ(eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT), EGL_TRUE);
    ASSERT_EQ(eglDestroyContext(d, static_cast<EGLContext>(s.context)), EGL_TRUE);

    EXPECT_FALSE(makeglcurrent());
    EXPECT_EQ(s.context, nullptr) << "the dead context was kept";
    EXPECT_EQ(s.lastdoc, nullptr) << "the document stays marked as drawn in the dead context";
    EXPECT_EQ(s.resets, resets + (drawn ? 1 : 0));
    // Asked again, nothing more is released; a new context draws.
    EXPECT_FALSE(makeglcurrent());
    EXPECT_EQ(s.resets, resets + (drawn ? 1 : 0));
    ASSERT_TRUE(createglcontext());
    EXPECT_TRUE(makeglcurrent());
  }
}

}  // namespace
