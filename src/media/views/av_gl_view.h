#pragma once
// The OpenGL video view: each picture of its player goes into textures (one
// BGRA texture, or three one-channel planes for YUV 4:2:0 that a fragment
// shader turns into RGB) and is drawn as one textured rectangle, keeping the
// chosen aspect ratio. The pictures are kept in memory as well, so a new
// context (the widget moved into another window) gets them uploaded again.
// Main thread only.

#include "media/engine/av_player.h"

#include <QImage>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

enum class TAVGLAspect { avAuto, avNone, av16_9, av4_3, avCinemascope };

class TAVGLView : public QOpenGLWidget, protected QOpenGLFunctions, public IAVView {
public:
  explicit TAVGLView(QWidget* parent = nullptr);
  ~TAVGLView() override;

  TAVPlayer* Player() const { return FPlayer; }
  // Unregisters from the old player and registers with the new one.
  void setPlayer(TAVPlayer* player);
  TAVGLAspect AspectRatio() const { return FAspectRatio; }
  void setAspectRatio(TAVGLAspect aspect);
  bool ShowVideo() const { return FShowVideo; }
  void setShowVideo(bool show);
  // The RGB pictures as last copied (the announced size).
  const QImage& Bitmap() const { return FTexture; }
  // Runs after every drawing.
  std::function<void()> OnRenderScene;

  void showFrame(const TAVPicture& picture) override;
  void setFrameSize(int width, int height) override;
  void clearView(uint32_t argb) override;
  void playerDestroyed(TAVPlayer* player) override;

  // The picture's rectangle in a control of the given size for the aspect
  // (avAuto: picture width / picture height, a height below 1 counting as 1):
  // full height and centred horizontally when the control is relatively
  // wider, else full width centred vertically.
  static QRectF pictureRect(TAVGLAspect aspect, QSize picture, QSizeF control);

  // The texture of plane i (0: RGB or Y, 1: U, 2: V), 0 before the first
  // upload; and whether the pictures are drawn as YUV.
  GLuint textureId(int plane) const { return FTextures[size_t(plane)]; }
  bool yuvMode() const { return yuv_; }

protected:
  void initializeGL() override;
  void resizeGL(int width, int height) override;
  void paintGL() override;

private:
  // One plane of a YUV picture, rows back to back.
  struct TPlane {
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
  };

  void releaseGL();
  bool CreateProgram();
  void UploadTextures();
  void RenderScene();
  void DrawTexture(const QRectF& target);
  static void CopyPlane(const uint8_t* source, int lineSize, int width, int height, TPlane& plane);

  TAVPlayer* FPlayer = nullptr;
  std::unique_ptr<QOpenGLShaderProgram> FProgram;
  bool programYuv_ = false;
  std::array<int, 3> FUniformSamplers{};
  std::array<GLuint, 3> FTextures{};
  int FuniformMatrix = -1;
  QOpenGLBuffer vertices_{QOpenGLBuffer::VertexBuffer};
  QOpenGLVertexArrayObject vertexArray_;
  TAVGLAspect FAspectRatio = TAVGLAspect::avAuto;
  bool FShowVideo = true;
  int FTextureWidth = 0;
  int FTextureHeight = 0;
  QImage FTexture;
  std::array<TPlane, 3> planes_;
  bool yuv_ = false;
  bool hasPicture_ = false;
  bool dirty_ = false;
  bool coreProfile_ = false;
  bool initialized_ = false;
  QMetaObject::Connection contextGone_;
};
