// OpenGL extension access: a process-wide table of extension entry points,
// a cached test whether the current context names an extension, the report
// of every extension asked about, and the engine's default OpenGL state.
// Table and cache are guarded by one mutex: frame-buffer workers ask too.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "tinctor/foundation/MvTypes.h"

class CMvLog;

// Window-system entry points have no type here; this platform has none of them.
using MvWglProc = void (*)();

#define MV_OPENGL_EXTENSION_FUNCTIONS(X) \
  X(PFNGLGENQUERIESPROC, glGenQueries) \
  X(PFNGLDELETEQUERIESPROC, glDeleteQueries) \
  X(PFNGLGETQUERYOBJECTUIVPROC, glGetQueryObjectuiv) \
  X(PFNGLGETQUERYOBJECTUI64VEXTPROC, glGetQueryObjectui64vEXT) \
  X(PFNGLPRESENTFRAMEKEYEDNVPROC, glPresentFrameKeyedNV) \
  X(PFNGLPRESENTFRAMEDUALFILLNVPROC, glPresentFrameDualFillNV) \
  X(PFNGLGETVIDEOUI64VNVPROC, glGetVideoui64vNV) \
  X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB) \
  X(PFNGLMULTITEXCOORD2IARBPROC, glMultiTexCoord2iARB) \
  X(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2fARB) \
  X(PFNGLMULTITEXCOORD2DARBPROC, glMultiTexCoord2dARB) \
  X(PFNGLTEXIMAGE3DEXTPROC, glTexImage3DEXT) \
  X(PFNGLTEXSUBIMAGE3DEXTPROC, glTexSubImage3DEXT) \
  X(PFNGLCOPYTEXSUBIMAGE3DEXTPROC, glCopyTexSubImage3DEXT) \
  X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB) \
  X(PFNGLBINDBUFFERARBPROC, glBindBufferARB) \
  X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB) \
  X(PFNGLBUFFERDATAARBPROC, glBufferDataARB) \
  X(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB) \
  X(PFNGLMAPBUFFERPROC, glMapBuffer) \
  X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer) \
  X(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB) \
  X(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB) \
  X(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB) \
  X(PFNGLBINDPROGRAMARBPROC, glBindProgramARB) \
  X(PFNGLPROGRAMLOCALPARAMETER4DARBPROC, glProgramLocalParameter4dARB) \
  X(PFNGLPROGRAMLOCALPARAMETER4FARBPROC, glProgramLocalParameter4fARB) \
  X(PFNGLFOGCOORDFEXTPROC, glFogCoordfEXT) \
  X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT) \
  X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT) \
  X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT) \
  X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT) \
  X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT) \
  X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT) \
  X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT) \
  X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT) \
  X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT) \
  X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT) \
  X(MvWglProc, wglSwapIntervalEXT) \
  X(MvWglProc, wglEnumerateVideoDevicesNV) \
  X(MvWglProc, wglBindVideoDeviceNV)

struct SMvOpenGLExtensionFunctions {
#define MV_GLEXT_MEMBER(type, name) type name = nullptr;
  MV_OPENGL_EXTENSION_FUNCTIONS(MV_GLEXT_MEMBER)
#undef MV_GLEXT_MEMBER
};

// Fills the table from the current context's driver (null for what it lacks).
// A non-null pointer does not prove the driver has the function: test the
// extension that brings it.
void LoadOpenGLExtensionFunctions();
// A copy of the table as last loaded (all null before).
SMvOpenGLExtensionFunctions GetOpenGLExtensionFunctions();

// True when the current context's extension string holds the whole name.
// Each name is searched once; the answer is kept. Without a context the
// answer is false and nothing is kept, so a later context is still asked.
bool IsOpenGLExtensionSupported(const char* name);

// Writes every name asked about, with its answer, on channel "OGLExtensions";
// nothing at all when none was asked.
void LogOpenGLExtensions(CMvLog* log);

void ApplyDefaultOpenGLState();
void ClearOpenGLErrors();
// The four-channel counterpart of a three-channel texture format.
u32 GetRGBAInternalFormat(u32 format);
