#include "3d/render/glcontext.h"
#include "core/fold/render3d.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <map>
#include <string>

#include "3d/render/drawdesigns.h"
#include "3d/render/backgrounddraw.h"
#include "3d/render/floorshadow.h"
#include "3d/render/offscreen.h"
#include "3d/render/vertexbuffers.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"

bool gfailegl = false;
int guseopengl = 1;
int guseopenglbitmaps = 1;

bool glbackend() { return guseopengl != 0 || renderstate().d3d.device != 0; }

zglrenderstate& renderstate() {
  static zglrenderstate s;
  return s;
}

namespace {

bool hasext(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name)) {
    const bool startok = p == list || p[-1] == ' ';
    const bool endok = p[n] == '\0' || p[n] == ' ';
    if (startok && endok) return true;
  }
  return false;
}

// The surfaceless display is made once for the run: starting EGL is the
// slow part, and a display stays valid across contexts.
EGLDisplay surfacelessdisplay() {
  static EGLDisplay display = EGL_NO_DISPLAY;
  static bool tried = false;
  if (gfailegl) return EGL_NO_DISPLAY;
  if (tried) return display;
  tried = true;
  const char* clientexts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getplatformdisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getplatformdisplay == nullptr || !hasext(clientexts, "EGL_MESA_platform_surfaceless")) return display;
  EGLDisplay d = getplatformdisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (d == EGL_NO_DISPLAY) return display;
  EGLint major = 0, minor = 0;
  if (eglInitialize(d, &major, &minor) != EGL_TRUE) return display;
  display = d;
  return display;
}

}  // namespace

z3dstate* renderdocstate(const zdoc_tag* doc) { return doc != nullptr ? doc->foldmodel : nullptr; }
int docoutofmemory(const zdoc_tag* doc) {
  const z3dstate* st = renderdocstate(doc);
  return st != nullptr ? st->outofmemory : 0;
}

int glversionfromstring(const char* version) {
  if (version == nullptr || std::strlen(version) < 3) return 0;
  const int major = version[0] - '0', minor = version[2] - '0';
  if (major < 0 || major > 9 || minor < 0 || minor > 9) return 0;
  return major * 10 + minor;
}

int detectglvendor(const char* vendor) {
  if (vendor == nullptr) return 0;
  if (std::strstr(vendor, "VMware") != nullptr) return 5;
  if (std::strstr(vendor, "Parallels") != nullptr) return 4;
  if (std::strstr(vendor, "NVIDIA") != nullptr) return 1;
  if (std::strstr(vendor, "ATI") != nullptr || std::strstr(vendor, "AMD") != nullptr) return 2;
  if (std::strstr(vendor, "Intel") != nullptr) return 3;
  return 0;
}

bool capsfromstrings(zglcaps* caps, const char* version, const char* vendor, const char* extensions,
                     int maxtexsize, float maxanisotropy) {
  if (version == nullptr) return false;
  caps->glversion = glversionfromstring(version);
  caps->maxtexsize = maxtexsize;
  caps->vendor = detectglvendor(vendor);
  if (extensions == nullptr) return false;
  caps->anisotropic = hasext(extensions, "GL_EXT_texture_filter_anisotropic") ? 1 : 0;
  // A Parallels driver claims buffer objects that do not work: the value of
  // the last probe stands.
  if (caps->vendor != 4) caps->vbo = hasext(extensions, "GL_ARB_vertex_buffer_object") || caps->glversion >= 15;
  caps->fbo = hasext(extensions, "GL_EXT_framebuffer_object") || hasext(extensions, "GL_ARB_framebuffer_object");
  caps->maxanisotropy = caps->anisotropic ? maxanisotropy : 1.0f;
  caps->pbufferext = 0;
  caps->s3tc = hasext(extensions, "GL_EXT_texture_compression_s3tc") && std::strstr(version, "Mesa") == nullptr;
  caps->glprobed = 1;
  if (caps->maxtexsize > 4096) caps->maxtexsize = 4096;
  return true;
}

int searchsamples(zglcaps* caps, int smoothedges, const std::function<int(int)>& find) {
  int best = 0;
  for (int pass = 0; pass < 2; ++pass) {
    int samples = 16;
    int found = 0;
    while (samples > 1) {
      const int got = find(samples);
      if (got < 0) break;
      if (got > 0 && got <= smoothedges) {
        found = got;
        if (got > caps->maxsamples) caps->maxsamples = got;
        break;
      }
      --samples;
    }
    if (found > best) best = found;
    caps->maxsamples = found;
  }
  caps->maxsamples = best;
  return best;
}

bool createglcontext() {
  zglrenderstate& s = renderstate();
  if (s.context != nullptr) return makeglcurrent();
  EGLDisplay d = surfacelessdisplay();
  if (d == EGL_NO_DISPLAY) return false;
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return false;
  // The surfaceless display offers no configs for desktop OpenGL; a
  // context without a config draws into framebuffer objects all the same.
  EGLConfig config = EGL_NO_CONFIG_KHR;
  const EGLint configattrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLint n = 0;
  if (eglChooseConfig(d, configattrs, &config, 1, &n) != EGL_TRUE || n < 1) config = EGL_NO_CONFIG_KHR;
  const EGLint contextattrs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
  EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, contextattrs);
  if (c == EGL_NO_CONTEXT) c = eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr);
  if (c == EGL_NO_CONTEXT) return false;
  s.display = d;
  s.context = c;
  s.texcoordarray = 0;
  if (!makeglcurrent()) {
    // The failure may have released the context already.
    if (s.context == c) {
      eglDestroyContext(d, c);
      s.context = nullptr;
    }
    return false;
  }
  return true;
}

bool makeglcurrent() {
  zglrenderstate& s = renderstate();
  if (s.context == nullptr || s.display == nullptr) return false;
  if (eglGetCurrentContext() == static_cast<EGLContext>(s.context)) return true;
  if (eglMakeCurrent(static_cast<EGLDisplay>(s.display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                     static_cast<EGLContext>(s.context)) == EGL_TRUE)
    return true;
  // A context that can no longer be made current is of no use: it goes with
  // the document last drawn, which is drawn afresh next time. Releasing it
  // asks for the context again, which must not start a second release.
  // With no document drawn yet the dead context is let go all the same:
  // kept, it would answer every later request for a context with failure.
  static bool releasing = false;
  if (!releasing) {
    releasing = true;
    if (s.lastdoc != nullptr) {
      iClose3DdisplayLists_impl();
    } else {
      releaseglcontext(nullptr);
    }
    releasing = false;
  }
  return false;
}

void enableGLtextCoordArray(bool on) {
  zglrenderstate& s = renderstate();
  const int v = on ? 1 : 0;
  if (v == s.texcoordarray) return;
  if (on) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  s.texcoordarray = v;
  ++s.texcoordswitches;
}

void releasecurrentcontext() {
  zglrenderstate& s = renderstate();
  if (s.context == nullptr || s.display == nullptr) return;
  if (eglGetCurrentContext() == static_cast<EGLContext>(s.context))
    eglMakeCurrent(static_cast<EGLDisplay>(s.display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool InitialiseOpenGL() {
  zglcaps& caps = renderstate().caps;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  GLint maxtex = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxtex);
  GLfloat aniso = 1.0f;
  if (hasext(extensions, "GL_EXT_texture_filter_anisotropic")) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
  // The vendor string of Mesa names its maker, not the hardware: the
  // renderer string names the hardware, so both are looked at.
  std::string who = vendor != nullptr ? vendor : "";
  if (renderer != nullptr) who += std::string(" ") + renderer;
  const bool ok = capsfromstrings(&caps, version, vendor != nullptr ? who.c_str() : nullptr, extensions, maxtex, aniso);
  glGetError();
  return ok;
}

void ensurecapabilities() {
  zglrenderstate& s = renderstate();
  if (s.caps.glprobed) return;
  const bool had = s.context != nullptr;
  if (!createglcontext()) return;
  if (InitialiseOpenGL()) {
    GLint maxsamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxsamples);
    glGetError();
    zdoc_tag* doc = s.lastdoc;
    const int smooth = doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->smoothedges : 16;
    searchsamples(&s.caps, smooth, [&](int want) { return want <= maxsamples ? want : 0; });
  }
  s.caps.d3dprobed = 0;
  if (!had) {
    releaseglcontext(nullptr);
  } else {
    releasecurrentcontext();
  }
}

unsigned checkglerror(const char* trace) {
  (void)trace;
  if (!glbackend() || renderstate().context == nullptr) return 0;
  const GLenum e = glGetError();
  if (e == GL_OUT_OF_MEMORY) {
    if (z3dstate* st = renderdocstate(renderstate().lastdoc)) st->outofmemory = 1;
  }
  return e;
}

void releasedesigngraphics(zdoc_tag* doc, bool full) {
  (void)doc;
  (void)full;
  // Only the document the context drew last has graphics in it; they are
  // found through the renderer's own records, never through the document,
  // which may be gone already.
  const bool live = renderstate().context != nullptr && makeglcurrent();
  releasecartonbuffers(live);
}

void releaseglcontext(zdoc_tag* doc) {
  zglrenderstate& s = renderstate();
  releasedesigngraphics(doc, true);
  releaseshadowtexture(s.context != nullptr && makeglcurrent());
  freebackgroundcache(s.context != nullptr && makeglcurrent());
  if (s.context != nullptr && makeglcurrent()) DeleteGLFramebuffer();
  releasebufferpool(s.context != nullptr && makeglcurrent());
  if (s.framebuffer != nullptr) {
    delete s.framebuffer;
    s.framebuffer = nullptr;
    ReleaseReadBackRows();
  }
  if (s.context != nullptr) {
    EGLDisplay d = static_cast<EGLDisplay>(s.display);
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(d, static_cast<EGLContext>(s.context));
    s.context = nullptr;
  }
  // The Direct3D layer's device lived in the context.
  if (s.d3d.device != 0) s.d3d.lastdevicewnd = s.d3d.devicewnd;
  s.d3d.device = 0;
  s.d3d.devicewnd = nullptr;
  s.d3d.devwidth = 0;
  s.d3d.direct3d = 0;
}
