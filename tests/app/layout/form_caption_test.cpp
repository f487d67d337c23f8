/*
 * Checks that a caption is set at once on the main thread and queued from a worker until
 * checkSynchronize() runs. The fixture's two callbacks stand in for the window and count the sets.
 */
#include "app/layout/form_caption.h"
#include "foundation/main_thread.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

struct TFormCaptionTest : ::testing::Test {
  QString caption = "Spindora";
  int sets = 0;
  TFormCaption formCaption{[this] { return caption; },
                           [this](const QString& text) {
                             caption = text;
                             ++sets;
                           }};
};

TEST_F(TFormCaptionTest, MainThreadSetsAtOnceAndOnlyWhenChanged) {
  formCaption.setFormCaptionSync("Spindora");
  EXPECT_EQ(sets, 0);
  formCaption.setFormCaptionSync("Spindora - Ride");
  EXPECT_EQ(caption, "Spindora - Ride");
  EXPECT_EQ(sets, 1);
}

TEST_F(TFormCaptionTest, WorkerHandsTheCaptionOverWithoutWaiting) {
  // The worker returns while the main thread is busy elsewhere (here: joining
  // it); a waiting hand-over would never come back.
  std::thread worker([this] {
    formCaption.setFormCaptionSync("Spindora - Worker");
    formCaption.setFormCaptionSync("Spindora");
  });
  worker.join();
  EXPECT_EQ(caption, "Spindora");
  TMainThread::checkSynchronize();
  EXPECT_EQ(caption, "Spindora");
  // Both captions count because the comparison happens at hand-over: compared in the worker, the
  // second would equal the unchanged caption and be dropped.
  EXPECT_EQ(sets, 2);
}

}  // namespace
