#include "ui/gl_share_context.h"

#include "foundation/mlog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// Qt's own setter of the shared context, the one QGuiApplication calls at
// its construction (exported, declared in a private header).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace {

QOpenGLContext* made = nullptr;
bool failed = false;

// Before the platform integration goes: QGuiApplication's destructor runs
// the post routines first.
void dropShared() {
  if (!made) return;
  qt_gl_set_global_share_context(nullptr);
  delete made;
  made = nullptr;
}

}  // namespace

bool TGlShareContext::exists() { return QOpenGLContext::globalShareContext() != nullptr; }

void TGlShareContext::ensure() {
  if (exists() || failed || !qGuiApp) return;
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  auto* context = new QOpenGLContext;
  context->setFormat(QSurfaceFormat::defaultFormat());
  if (!context->create()) {
    delete context;
    failed = true;
    mlog::error("OpenGL: no shared context can be made; OpenGL views do not share");
    return;
  }
  made = context;
  qt_gl_set_global_share_context(context);
  qAddPostRoutine(dropShared);
}
