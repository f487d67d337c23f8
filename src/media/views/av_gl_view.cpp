/*
 * Draws the video pictures of a TAVPlayer in an OpenGL widget, fitted into the control with black
 * bars where the ratios differ. showFrame() copies a picture into memory, as three YUV planes or
 * one BGRA image, marks it dirty and asks for a repaint; paintGL() uploads it and RenderScene()
 * draws it. Keeping the pictures in memory lets the view restore its textures when a move brings a
 * new context. yuv_ ties the steps together: it selects the upload, the shader and the number of
 * textures.
 */
#include "media/views/av_gl_view.h"

#include "foundation/mlog.h"
#include "ui/gl_share_context.h"

#include <QOpenGLContext>

#include <algorithm>
#include <cstring>
#include <cstdlib>

#ifndef GL_BGRA
// These constants are defined here for OpenGL headers that lack them, as OpenGL ES headers may.
#define GL_BGRA 0x80E1
#endif
#ifndef GL_R8
#define GL_R8 0x8229
#endif
#ifndef GL_RED
#define GL_RED 0x1903
#endif

namespace {

// Written in the old GLSL dialect; a core context gets the defines below
// that map it onto GLSL 3.30.
const char* const kGLViewVertexShader =
    "attribute vec4 position;\n"
    "attribute vec2 texcoord;\n"
    "uniform mat4 modelViewProjectionMatrix;\n"
    "varying vec2 v_texcoord;\n"
    "void main() {\n"
    "  gl_Position = modelViewProjectionMatrix * position;\n"
    "  v_texcoord = texcoord;\n"
    "}\n";

const char* const kGLViewRgbShader =
    "varying vec2 v_texcoord;\n"
    "uniform sampler2D s_texture;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(s_texture, v_texcoord);\n"
    "}\n";

const char* const kGLViewYuvShader =
    "varying vec2 v_texcoord;\n"
    "uniform sampler2D s_texture_y;\n"
    "uniform sampler2D s_texture_u;\n"
    "uniform sampler2D s_texture_v;\n"
    "void main() {\n"
    "  float y = texture2D(s_texture_y, v_texcoord).r;\n"
    "  float u = texture2D(s_texture_u, v_texcoord).r - 0.5;\n"
    "  float v = texture2D(s_texture_v, v_texcoord).r - 0.5;\n"
    "  gl_FragColor = vec4(y + 1.402 * v, y - 0.344 * u - 0.714 * v, y + 1.772 * u, 1.0);\n"
    "}\n";

// Puts the right head before a shader: #version has to come first in core GLSL, and fragment
// shaders of OpenGL ES have no default precision for float, so they would not compile without the
// precision line. Other contexts take the text as it is.
QByteArray glViewShaderText(const char* text, bool fragment, bool core, bool es) {
  QByteArray head;
  if (core) {
    head = "#version 330 core\n";
    head += fragment ? "#define varying in\nout vec4 glViewColour;\n#define gl_FragColor glViewColour\n"
                       "#define texture2D texture\n"
                     : "#define attribute in\n#define varying out\n";
  } else if (es && fragment) {
    head = "precision mediump float;\n";
  }
  return head + text;
}

}  // namespace

TAVGLView::TAVGLView(QWidget* parent) : QOpenGLWidget(parent) {
  // Before this view's context is made (at its first show): it shares with
  // the other windows' contexts, so the view keeps its textures when it moves.
  TGlShareContext::ensure();
}

// Unregistering from the player comes first. The GL objects can be deleted only while their
// context is current, hence makeCurrent() around releaseGL().
TAVGLView::~TAVGLView() {
  setPlayer(nullptr);
  // The base class destroys the context after this: nothing of ours may run then.
  disconnect(contextGone_);
  if (initialized_) {
    makeCurrent();
    releaseGL();
    doneCurrent();
  }
}

// The view is registered with at most one player: it leaves the old one before joining the new
// one, and setting the same player again does not register it twice.
void TAVGLView::setPlayer(TAVPlayer* player) {
  if (player == FPlayer) return;
  if (FPlayer) FPlayer->UnRegisterView(this);
  FPlayer = player;
  if (FPlayer) FPlayer->RegisterView(this);
}

// Only forgets the pointer; UnRegisterView() is not called on a player that is going away. A
// notice from a player no longer in use is ignored.
void TAVGLView::playerDestroyed(TAVPlayer* player) {
  if (player == FPlayer) FPlayer = nullptr;
}

void TAVGLView::setAspectRatio(TAVGLAspect aspect) {
  FAspectRatio = aspect;
  update();
}

void TAVGLView::setShowVideo(bool show) {
  FShowVideo = show;
  update();
}

void TAVGLView::setFrameSize(int width, int height) {
  FTextureWidth = std::max(width, 0);
  FTextureHeight = std::max(height, 0);
  if (width <= 0 || height <= 0) {
    // The media closed: nothing is left to draw.
    FTexture = QImage();
    hasPicture_ = false;
    update();
    return;
  }
  // The image is rebuilt only when the size changes. A new QImage has undefined contents, so it is
  // filled with black before a frame arrives.
  if (FTexture.width() != width || FTexture.height() != height) {
    FTexture = QImage(width, height, QImage::Format_RGB32);
    FTexture.fill(Qt::black);
  }
}

void TAVGLView::clearView(uint32_t argb) {
  if (!FTexture.isNull()) FTexture.fill(QColor::fromRgba(argb));
}

// Packs a plane without gaps between its rows, which the upload relies on. A width of 1920 with a
// line size of 1984 copies 1920 bytes and skips 64 per row. A negative line size, used for
// pictures stored bottom up, steps backwards through the source while its absolute value limits
// the copy.
void TAVGLView::CopyPlane(const uint8_t* source, int lineSize, int width, int height,
                          TPlane& plane) {
  // Sized from the picture at hand: the announced width may be narrower.
  plane.width = std::max(width, 0);
  plane.height = std::max(height, 0);
  plane.bytes.resize(size_t(plane.width) * size_t(plane.height));
  if (!source || plane.bytes.empty()) return;
  const size_t row = std::min<size_t>(size_t(std::abs(lineSize)), size_t(plane.width));
  for (int y = 0; y < plane.height; ++y)
    std::memcpy(plane.bytes.data() + size_t(y) * plane.width,
                source + ptrdiff_t(y) * lineSize, row);
}

// Touches memory only, so no context has to be current here; the upload waits for paintGL(). An
// empty frame leaves the last picture standing.
void TAVGLView::showFrame(const TAVPicture& frame) {
  if (frame.empty()) return;
  if (frame.layout == TAVPicture::TLayout::Yuv420) {
    // Both colour planes have half the width and height: a picture of 1920 x 1080 has planes of
    // 960 x 540.
    const int halfWidth = frame.width / 2;
    const int halfHeight = frame.height / 2;
    CopyPlane(frame.data[0], frame.linesize[0], frame.width, frame.height, planes_[0]);
    CopyPlane(frame.data[1], frame.linesize[1], halfWidth, halfHeight, planes_[1]);
    CopyPlane(frame.data[2], frame.linesize[2], halfWidth, halfHeight, planes_[2]);
    yuv_ = true;
  } else {
    // A packed frame may arrive before any size was announced; the image is then made from the
    // frame itself, as bits() of a null image gives no memory to copy into.
    if (FTexture.isNull()) setFrameSize(roundVideoWidth(frame.width), frame.height);
    copyBgraFrame(frame, FTexture.bits(), int(FTexture.bytesPerLine()), FTexture.width(),
                  FTexture.height());
    yuv_ = false;
  }
  hasPicture_ = true;
  dirty_ = true;
  update();
}

void TAVGLView::initializeGL() {
  initializeOpenGLFunctions();
  const QSurfaceFormat format = context()->format();
  coreProfile_ = !context()->isOpenGLES() && format.profile() == QSurfaceFormat::CoreProfile &&
                 format.majorVersion() >= 3;
  // A move into another window brings a new context: the old one's objects
  // go with it, the pictures in memory are uploaded again.
  // (Each context is a new object: one connection each.)
  contextGone_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
    makeCurrent();
    releaseGL();
    doneCurrent();
  });
  initialized_ = true;
  // With the video paused no new frame would come to set this, and the view would stay empty in
  // its new context.
  dirty_ = hasPicture_;
}

// Needs the context current. Zeroed names and the dropped program make the next paint create
// everything anew; the first texture name stands for all three, since they are made and deleted
// together.
void TAVGLView::releaseGL() {
  if (FTextures[0] != 0) glDeleteTextures(3, FTextures.data());
  FTextures = {};
  FProgram.reset();
  if (vertices_.isCreated()) vertices_.destroy();
  if (vertexArray_.isCreated()) vertexArray_.destroy();
  initialized_ = false;
}

void TAVGLView::resizeGL(int width, int height) { glViewport(0, 0, width, height); }

// Keeps the linked program until the picture kind changes between YUV and RGB. After a failure
// FProgram is null, so the caller draws nothing and the next paint tries again.
bool TAVGLView::CreateProgram() {
  if (FProgram && programYuv_ == yuv_) return true;
  FProgram = std::make_unique<QOpenGLShaderProgram>();
  const bool es = context()->isOpenGLES();
  if (!FProgram->addShaderFromSourceCode(QOpenGLShader::Vertex,
                                         glViewShaderText(kGLViewVertexShader, false, coreProfile_, es)) ||
      !FProgram->addShaderFromSourceCode(
          QOpenGLShader::Fragment,
          glViewShaderText(yuv_ ? kGLViewYuvShader : kGLViewRgbShader, true, coreProfile_, es))) {
    mlog::error("OpenGL view: shader: " + FProgram->log());
    FProgram.reset();
    return false;
  }
  // Locations bound by name take effect at linking, so this has to come before link().
  // DrawTexture() uses the same numbers, 1 for positions and 0 for texture coordinates.
  FProgram->bindAttributeLocation("position", 1);
  FProgram->bindAttributeLocation("texcoord", 0);
  if (!FProgram->link()) {
    mlog::error("OpenGL view: link: " + FProgram->log());
    FProgram.reset();
    return false;
  }
  mlog::debug(QString("program: %1").arg(FProgram->programId()));
  programYuv_ = yuv_;
  FuniformMatrix = FProgram->uniformLocation("modelViewProjectionMatrix");
  if (yuv_) {
    FUniformSamplers = {FProgram->uniformLocation("s_texture_y"),
                        FProgram->uniformLocation("s_texture_u"),
                        FProgram->uniformLocation("s_texture_v")};
  } else {
    FUniformSamplers = {FProgram->uniformLocation("s_texture"), 0, 0};
  }
  return true;
}

void TAVGLView::UploadTextures() {
  if (FTextures[0] == 0) glGenTextures(3, FTextures.data());
  if (!yuv_) {
    glBindTexture(GL_TEXTURE_2D, FTextures[0]);
    // The rows of a 32-bit QImage are a multiple of 4 bytes long, which matches this alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (context()->isOpenGLES()) {
      // ES has no BGRA source format.
      const QImage rgba = FTexture.convertToFormat(QImage::Format_RGBA8888);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba.width(), rgba.height(), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, rgba.constBits());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, FTexture.width(), FTexture.height(), 0, GL_BGRA,
                   GL_UNSIGNED_BYTE, FTexture.constBits());
    }
    // The default minifying filter expects mipmaps; as none are made, the texture would be
    // incomplete and sample as black. Clamping keeps the opposite edge from bleeding in at the
    // border.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return;
  }
  // Plane rows follow each other without padding. At a width of 426 an alignment of 4 would make
  // OpenGL step 428 bytes per row, which skews the picture and reads past the end of the buffer.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Core profiles have dropped GL_LUMINANCE. Either format delivers the sample in the red channel,
  // which is what the YUV shader reads.
  const GLint internal = coreProfile_ ? GL_R8 : GL_LUMINANCE;
  const GLenum format = coreProfile_ ? GL_RED : GL_LUMINANCE;
  for (size_t i = 0; i < planes_.size(); ++i) {
    const TPlane& plane = planes_[i];
    glBindTexture(GL_TEXTURE_2D, FTextures[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, plane.width, plane.height, 0, format,
                 GL_UNSIGNED_BYTE, plane.bytes.empty() ? nullptr : plane.bytes.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
}

// A repaint without a new frame, after a resize for example, draws the textures already uploaded.
void TAVGLView::paintGL() {
  if (hasPicture_ && dirty_ && (yuv_ || !FTexture.isNull())) {
    UploadTextures();
    dirty_ = false;
  }
  RenderScene();
}

// Fits the largest centred rectangle of the wanted ratio into the control. With 16:9, a control of
// 2000 x 900 is too wide: the picture becomes 1600 x 900 at x 200. A control of 1600 x 1000 is too
// high: it becomes 1600 x 900 at y 50.
QRectF TAVGLView::pictureRect(TAVGLAspect aspect, QSize picture, QSizeF control) {
  double ratio = 1.0;
  switch (aspect) {
    case TAVGLAspect::av16_9: ratio = 16.0 / 9.0; break;
    case TAVGLAspect::av4_3: ratio = 4.0 / 3.0; break;
    case TAVGLAspect::avCinemascope: ratio = 2.35; break;
    case TAVGLAspect::avNone: ratio = 1.0; break;
    case TAVGLAspect::avAuto:
      ratio = double(picture.width()) / std::max(picture.height(), 1);
      break;
  }
  // A picture of width 0 has no ratio and an empty control would divide by zero below; both get
  // the whole control.
  if (ratio <= 0 || control.isEmpty()) return {0, 0, control.width(), control.height()};
  if (control.width() / control.height() > ratio) {
    const double width = control.height() * ratio;
    return {(control.width() - width) / 2, 0, width, control.height()};
  }
  const double height = control.width() / ratio;
  return {0, (control.height() - height) / 2, control.width(), height};
}

void TAVGLView::RenderScene() {
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  if (FShowVideo && hasPicture_ && FTextures[0] != 0) {
    // The announced size decides the ratio when there is one. For RGB the width of the image
    // itself is taken, and without an announced size that of the Y plane.
    const QSize picture = FTextureWidth > 0 && FTextureHeight > 0
                              ? QSize(yuv_ ? FTextureWidth : FTexture.width(), FTextureHeight)
                              : QSize(planes_[0].width, planes_[0].height);
    DrawTexture(pictureRect(FAspectRatio, picture, QSizeF(size())));
  }
  // Runs after the picture so that its drawing lies on top, and also when there is no picture.
  if (OnRenderScene) OnRenderScene();
}

void TAVGLView::DrawTexture(const QRectF& target) {
  if (!CreateProgram()) return;
  const double w = std::max(width(), 1);
  const double h = std::max(height(), 1);
  // Maps widget coordinates to the range -1 to 1, with y turned upwards. In a widget 800 wide, x
  // 0, 400 and 800 become -1, 0 and 1. Target and widget size use the same units, so the display's
  // scaling cancels out.
  const auto nx = [w](double x) { return GLfloat(2.0 / w * x - 1.0); };
  const auto ny = [h](double y) { return GLfloat(1.0 - 2.0 / h * y); };
  // (left, bottom), (right, bottom), (left, top), (right, top); the bottom
  // left samples (0, 1), so the picture's first line is drawn at the top.
  const GLfloat data[16] = {
      nx(target.left()), ny(target.bottom()), nx(target.right()), ny(target.bottom()),
      nx(target.left()), ny(target.top()),    nx(target.right()), ny(target.top()),
      0, 1, 1, 1, 0, 0, 1, 0,
  };
  if (!vertexArray_.isCreated()) vertexArray_.create();
  // A core profile draws nothing without a bound vertex array; the binder releases it at the end
  // of the method.
  QOpenGLVertexArrayObject::Binder arrayBinder(&vertexArray_);
  if (!vertices_.isCreated()) vertices_.create();
  vertices_.bind();
  // Filled on each draw because the target rectangle follows the widget's size and the aspect
  // setting.
  vertices_.allocate(data, sizeof(data));
  FProgram->bind();
  const int planes = yuv_ ? 3 : 1;
  for (int i = 0; i < planes; ++i) {
    glActiveTexture(GLenum(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_2D, FTextures[size_t(i)]);
    FProgram->setUniformValue(FUniformSamplers[size_t(i)], i);
  }
  QMatrix4x4 matrix;
  // Flips the z axis. The vertices carry x and y only, so z is 0 and the picture's place does not
  // change.
  matrix(2, 2) = -1;
  FProgram->setUniformValue(FuniformMatrix, matrix);
  FProgram->enableAttributeArray(1);
  FProgram->enableAttributeArray(0);
  FProgram->setAttributeBuffer(1, GL_FLOAT, 0, 2);
  // The texture coordinates start after the 8 position floats, 32 bytes into the buffer.
  FProgram->setAttributeBuffer(0, GL_FLOAT, 8 * sizeof(GLfloat), 2);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  FProgram->disableAttributeArray(1);
  FProgram->disableAttributeArray(0);
  FProgram->release();
  vertices_.release();
  // UploadTextures() binds without choosing a unit, so unit 0 is made active again after the loop
  // has moved on to unit 2 for YUV.
  glActiveTexture(GL_TEXTURE0);
}
