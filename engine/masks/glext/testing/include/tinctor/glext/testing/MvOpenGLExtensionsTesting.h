// For tests only (tinctor_glext_testing): preset answers of the extension
// test, and forget every answer and the kept extension string.
#pragma once

void PresetOpenGLExtension(const char* name, bool supported);
void ForgetOpenGLExtensions();
