#pragma once
// The OpenGL context every other one shares with: the web engine needs it
// before it starts, and the OpenGL video view takes it when it moves to
// another window (the second screen, full screen). Qt makes it when the
// application is constructed with Qt::AA_ShareOpenGLContexts; that loads the
// system's OpenGL driver (with Mesa's software renderer, LLVM) before the
// first window is painted, although the first window draws no OpenGL. The
// program makes it here instead, the first time an OpenGL user is about to
// start. Main thread; a context that cannot be made is logged and the users
// go on without sharing.

class TGlShareContext {
public:
  // Makes the shared context once (and sets Qt::AA_ShareOpenGLContexts);
  // nothing when it is there already, whoever made it.
  static void ensure();
  // Whether the shared context exists.
  static bool exists();
};
